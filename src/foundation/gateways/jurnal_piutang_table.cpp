/*
 * Appends rows to the jurnal_piutang ledger and reads the saldo of a reseller's newest row, either
 * plainly or under a row lock. adaPelunasan tests for a debet of an exact amount within a date
 * range.
 */
#include "foundation/gateways/jurnal_piutang_table.h"

namespace qovrel {

std::optional<std::string> JurnalPiutangTable::latestSaldo(const std::string& kodeReseller) {
    return db_
        .query("SELECT saldo FROM jurnal_piutang WHERE kode_reseller = ? ORDER BY id DESC LIMIT 1", {kodeReseller})
        .optionalText("saldo");
}

std::optional<std::string> JurnalPiutangTable::latestSaldoForUpdate(const std::string& kodeReseller) {
    // FOR UPDATE locks the row it reads until the transaction ends. A caller that reads, computes
    // and inserts the next saldo in one transaction thus keeps another connection from doing the
    // same in between. Under autocommit the lock ends with the statement.
    return db_
        .query("SELECT saldo FROM jurnal_piutang WHERE kode_reseller = ? ORDER BY id DESC LIMIT 1 FOR UPDATE",
               {kodeReseller})
        .optionalText("saldo");
}

void JurnalPiutangTable::insert(const std::string& tanggal, const std::string& keterangan, std::int64_t debet,
                                std::int64_t kredit, std::int64_t saldo, const std::string& kodeReseller) {
    // reff is always the literal 'REFF'; the three amounts are widened to long long for binding.
    db_.execute("INSERT INTO jurnal_piutang (tanggal, keterangan, reff, debet, kredit, saldo, kode_reseller) "
                "VALUES (?, ?, 'REFF', ?, ?, ?, ?)",
                {tanggal, keterangan, static_cast<long long>(debet), static_cast<long long>(kredit),
                 static_cast<long long>(saldo), kodeReseller});
}

bool JurnalPiutangTable::adaPelunasan(const std::string& kodeReseller, std::int64_t debet,
                                      const std::string& dayStart, const std::string& dayEnd) {
    return !db_.query("SELECT debet FROM jurnal_piutang WHERE kode_reseller = ? AND debet = ? "
                      "AND tanggal BETWEEN ? AND ? LIMIT 1",
                      {kodeReseller, static_cast<long long>(debet), dayStart, dayEnd})
                .empty();
}

} // namespace qovrel
