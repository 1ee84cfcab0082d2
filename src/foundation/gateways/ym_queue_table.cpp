/*
 * Runs the four statements on the ym_queue table through the held Database reference, binding
 * every value as a parameter. Rows come back as text, so the id a caller reads from oldest() is
 * what it passes to remove() to consume that row.
 */
#include "foundation/gateways/ym_queue_table.h"

namespace qovrel {

bool YmQueueTable::hasText(int terminal, const std::string& pesan) {
    return !db_.query("SELECT id FROM ym_queue WHERE terminal = ? AND pesan = ? LIMIT 1", {terminal, pesan}).empty();
}

void YmQueueTable::insert(const std::string& tanggal, const std::string& msisdn, const std::string& pesan,
                          int terminal, const std::string& trxId) {
    db_.execute("INSERT INTO ym_queue (tanggal, msisdn, pesan, terminal, trx_id) VALUES (?, ?, ?, ?, ?)",
                {tanggal, msisdn, pesan, terminal, trxId});
}

std::optional<YmQueueTable::Row> YmQueueTable::oldest(int terminal, const std::string& trxId) {
    // Sorting by ascending id with LIMIT 1 takes the lowest id of this terminal and trx_id as the
    // oldest row.
    Result r = db_.query("SELECT id, tanggal, msisdn, pesan, terminal, trx_id FROM ym_queue "
                         "WHERE terminal = ? AND trx_id = ? ORDER BY id ASC LIMIT 1",
                         {terminal, trxId});
    if (r.empty()) return std::nullopt;
    const auto& row = r.front();
    return Row{row.text("id"),    row.text("tanggal"),  row.text("msisdn"),
               row.text("pesan"), row.text("terminal"), row.text("trx_id")};
}

std::uint64_t YmQueueTable::remove(const std::string& id) {
    return db_.execute("DELETE FROM ym_queue WHERE id = ?", {id});
}

} // namespace qovrel
