/*
 * Writes one inbox row for a request, stamped with ctx.now() and with the message trimmed.
 * Database errors propagate.
 */
#include "rules/inbox.h"

#include "foundation/gateways/inbox_table.h"
#include "foundation/text.h"

namespace qovrel {

void InsertSMSToInbox(Context& ctx, const std::string& pengirim, const std::string& pesan, int status, int terminal,
                      const std::string& kdrs, const std::string& trxid, int lineOut) {
    InboxTable(ctx.db).insert({ctx.now(), pengirim, trim(pesan), status, terminal, kdrs, trxid, lineOut});
}

} // namespace qovrel
