/*
 * Keeps a running-balance journal in `rekening`. The balance is read from the newest row for a
 * reseller and account, and the caller writes the next row with the saldo it computed. Reading
 * with saldoTerakhirForUpdate and inserting in the same transaction keeps two writers from
 * building on the same balance.
 */
#include "foundation/gateways/rekening_table.h"

namespace qovrel {

std::optional<std::string> RekeningTable::saldoTerakhir(const std::string& kodeReseller,
                                                        const std::string& kodeRekening) {
    // ORDER BY id DESC takes the row inserted last, not the one with the latest tanggal.
    return db_
        .query("SELECT saldo FROM rekening WHERE kode_reseller = ? AND kode_rekening = ? "
               "ORDER BY id DESC LIMIT 1",
               {kodeReseller, kodeRekening})
        .optionalText("saldo");
}

std::optional<std::string> RekeningTable::saldoTerakhirForUpdate(const std::string& kodeReseller,
                                                                 const std::string& kodeRekening) {
    return db_
        .query("SELECT saldo FROM rekening WHERE kode_reseller = ? AND kode_rekening = ? "
               "ORDER BY id DESC LIMIT 1 FOR UPDATE",
               {kodeReseller, kodeRekening})
        .optionalText("saldo");
}

void RekeningTable::insert(const std::string& tanggal, const std::string& kodeRekening, std::int64_t debet,
                           std::int64_t kredit, std::int64_t saldo, const std::string& kodeReseller,
                           const std::string& uraian) {
    // opr is written as a literal empty string. insert does no arithmetic, so the saldo passed is
    // stored exactly as given.
    db_.execute("INSERT INTO rekening (tanggal, kode_rekening, debet, kredit, saldo, kode_reseller, uraian, opr) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, '')",
                {tanggal, kodeRekening, static_cast<long long>(debet), static_cast<long long>(kredit),
                 static_cast<long long>(saldo), kodeReseller, uraian});
}

} // namespace qovrel
