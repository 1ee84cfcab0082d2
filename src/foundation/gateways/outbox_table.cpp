#include "foundation/gateways/outbox_table.h"

namespace qovrel {

void OutboxTable::insert(const std::string& datetime, const std::string& tujuan, const std::string& pesan, int status,
                         int terminal, const std::string& kodeProduk, const std::string& kodeReseller) {
    db_.execute("INSERT INTO outbox (datetime, tujuan, pesan, status, terminal, kode_produk, kode_reseller) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {datetime, tujuan, pesan, status, terminal, kodeProduk, kodeReseller});
}

} // namespace qovrel
