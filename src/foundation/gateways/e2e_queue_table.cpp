/*
 * Writes e2e_queue rows and reads back the newest terminal-made inquiry text for a number or a
 * transaction id.
 */
#include "foundation/gateways/e2e_queue_table.h"

namespace qovrel {

void E2eQueueTable::insert(const std::string& tanggal, const std::string& msisdn, const std::string& pesan,
                           int terminal, const std::string& trxId) {
    db_.execute("INSERT INTO e2e_queue (tanggal, msisdn, pesan, terminal, trx_id) VALUES (?, ?, ?, ?, ?)",
                {tanggal, msisdn, pesan, terminal, trxId});
}

std::optional<std::string> E2eQueueTable::pesanInquiry(const std::string& id) {
    // One value is bound twice, so a single id can match either column; terminal <> 0 skips the
    // buyer-phone rows.
    return db_.query("SELECT pesan FROM e2e_queue WHERE terminal <> 0 AND (msisdn = ? OR trx_id = ?) "
                     "ORDER BY id DESC LIMIT 1",
                     {id, id})
        .optionalText("pesan");
}

} // namespace qovrel
