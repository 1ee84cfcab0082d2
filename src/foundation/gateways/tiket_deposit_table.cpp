/*
 * Keeps deposit top-up tickets. It checks whether the table is empty, can move the auto-increment
 * start, writes open tickets, later changes their amounts and lists a reseller's open amounts.
 * mulaiDariSebelas only decides the first id when it runs before any row exists, and kosong can
 * check for that.
 */
#include "foundation/gateways/tiket_deposit_table.h"

namespace qovrel {

bool TiketDepositTable::kosong() { return db_.query("SELECT id FROM tiket_deposit LIMIT 1").empty(); }

// On an empty table the next insert gets id 11. A table whose counter is already past 11 keeps its
// higher counter.
void TiketDepositTable::mulaiDariSebelas() { db_.executeDirect("ALTER TABLE tiket_deposit AUTO_INCREMENT=11"); }

std::int64_t TiketDepositTable::insert(const std::string& tanggal, const std::string& msisdn,
                                       const std::string& kodeReseller, std::int64_t tiket) {
    // Both date columns get the same value. kode_bank and catatan start empty, and status '0'
    // marks the ticket as open.
    db_.execute("INSERT INTO tiket_deposit (tanggal_pesan, tanggal_konfirmasi, msisdn, kode_reseller, tiket, "
                "kode_bank, catatan, status) VALUES (?, ?, ?, ?, ?, '', '', '0')",
                {tanggal, tanggal, msisdn, kodeReseller, static_cast<long long>(tiket)});
    // lastInsertId gives this row's id only when it is read right after the insert on the same
    // connection. The id is what a caller passes to setTiket.
    return db_.lastInsertId();
}

std::uint64_t TiketDepositTable::setTiket(std::int64_t id, std::int64_t tiket) {
    return db_.execute("UPDATE tiket_deposit SET tiket = ? WHERE id = ?",
                       {static_cast<long long>(tiket), static_cast<long long>(id)});
}

std::vector<std::string> TiketDepositTable::tiketTerbuka(const std::string& kodeReseller) {
    std::vector<std::string> out;
    // Only tiket is collected. Ordering by id gives creation order because ids only grow.
    for (const Row& r : db_.query("SELECT tanggal_pesan, tiket FROM tiket_deposit WHERE kode_reseller = ? "
                                  "AND status = '0' ORDER BY id",
                                  {kodeReseller}))
        out.push_back(r.text("tiket"));
    return out;
}

} // namespace qovrel
