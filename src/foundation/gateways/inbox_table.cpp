/*
 * Writes inbox rows and reads back two things. One is the first identical text a reseller sent
 * between two times. The other is the line_out of the reseller's newest identical text from the
 * last 12 hours.
 */
#include "foundation/gateways/inbox_table.h"

#include "foundation/text.h"

namespace qovrel {

void InboxTable::insert(const InboxRow& row) {
    db_.execute("INSERT INTO inbox (datetime, pengirim, pesan, status, terminal, kdrs, trxid, line_out) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {row.datetime, row.pengirim, row.pesan, row.status, row.terminal, row.kdrs, row.trxid, row.lineOut});
}

std::optional<std::string> InboxTable::pesanDariReseller(const std::string& kodeReseller, const std::string& dayStart,
                                                         const std::string& dayEnd, const std::string& pesan) {
    return db_
        .query("SELECT pesan FROM inbox WHERE pengirim LIKE ? AND datetime BETWEEN ? AND ? AND pesan = ? "
               "ORDER BY id ASC LIMIT 1",
               {escapeLike(kodeReseller) + "@%", dayStart, dayEnd, pesan})
        .optionalText("pesan");
}

std::optional<std::int64_t> InboxTable::lineOutTerakhir(const std::string& kdrs, const std::string& pesan,
                                                        const std::string& now) {
    return db_
        .query("SELECT line_out FROM inbox WHERE kdrs = ? AND pesan = ? "
               "AND TIMESTAMPDIFF(HOUR, datetime, ?) <= 12 ORDER BY id DESC LIMIT 1",
               {kdrs, pesan, now})
        .firstInteger("line_out");
}

} // namespace qovrel
