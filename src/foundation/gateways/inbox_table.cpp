#include "foundation/gateways/inbox_table.h"

namespace qovrel {

void InboxTable::insert(const InboxRow& row) {
    db_.execute("INSERT INTO inbox (datetime, pengirim, pesan, status, terminal, kdrs, trxid, line_out) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {row.datetime, row.pengirim, row.pesan, row.status, row.terminal, row.kdrs, row.trxid, row.lineOut});
}

} // namespace qovrel
