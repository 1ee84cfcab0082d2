#pragma once

#include "foundation/context.h"

#include <exception>
#include <string>

namespace qovrel {

// A database fault is never a business answer. Code of a request (purchases, account commands)
// does not catch DatabaseError to turn it into a refusal, "not found", a zero balance or a
// charge: it lets it reach the request's entry, which calls endRequestOnFault and ends there.

// The configuration row whose `parsing` is the reply to a request a fault ended; its
// placeholders are <pesan> (the request, PIN masked) and <datetime>.
inline constexpr const char* kFaultReplyKode = "GagalDiprosesSementara";
inline constexpr const char* kFaultReplyDefault =
    "Maaf, permintaan [<pesan>] tidak dapat diproses saat ini. Silakan ulangi beberapa saat lagi. <datetime>";

// Ends a request that a database fault struck: queues at most one reply (the template above) to
// `number`, and writes one log line naming member, number, the request (`maskedText`: its PIN
// already masked by the caller) and the fault, and saying whether the reply could be queued.
// Never throws.
void endRequestOnFault(Context& ctx, const std::string& member, const std::string& number,
                       const std::string& maskedText, const std::exception& fault) noexcept;

} // namespace qovrel
