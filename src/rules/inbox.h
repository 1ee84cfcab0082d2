#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// Records a request in `inbox` (the text trimmed, the time now). Throws on database failure:
// the caller's error handling decides.
void InsertSMSToInbox(Context& ctx, const std::string& pengirim, const std::string& pesan, int status, int terminal,
                      const std::string& kdrs, const std::string& trxid, int lineOut);

} // namespace qovrel
