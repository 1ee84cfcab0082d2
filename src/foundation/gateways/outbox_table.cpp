/*
 * Records sent messages in `outbox` and looks up which terminal last served a destination, product
 * and reseller within the last 12 hours.
 */
#include "foundation/gateways/outbox_table.h"

namespace qovrel {

void OutboxTable::insert(const std::string& datetime, const std::string& tujuan, const std::string& pesan, int status,
                         int terminal, const std::string& kodeProduk, const std::string& kodeReseller) {
    db_.execute("INSERT INTO outbox (datetime, tujuan, pesan, status, terminal, kode_produk, kode_reseller) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {datetime, tujuan, pesan, status, terminal, kodeProduk, kodeReseller});
}

std::optional<std::int64_t> OutboxTable::terminalTerakhir(const std::string& tujuan, const std::string& kodeProduk,
                                                          const std::string& kodeReseller, const std::string& now) {
    // TIMESTAMPDIFF counts whole hours, so a message sent 12 hours 59 minutes before `now` still
    // qualifies and one sent 13 hours before does not. ORDER BY id DESC takes the row inserted
    // last.
    return db_.query("SELECT terminal FROM outbox WHERE tujuan = ? AND kode_produk = ? AND kode_reseller = ? "
                     "AND TIMESTAMPDIFF(HOUR, datetime, ?) <= 12 ORDER BY id DESC LIMIT 1",
                     {tujuan, kodeProduk, kodeReseller, now})
        .firstInteger("terminal");
}

} // namespace qovrel
