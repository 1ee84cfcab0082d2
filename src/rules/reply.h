#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// Queues one reply as a job with product "-" in job_quenue. `recipient` is an identity or a
// reseller code (a code goes to the reseller's first identity). `terminal` >= 1 names the
// sending terminal, 0 or less asks for the automatic choice; a "ReplayQovrel" pattern list
// overrides it. Returns false, with one log line naming the recipient, when no terminal can
// be chosen (no job is written then). A failed insert throws (the caller's step ends).
bool KirimBalasan(Context& ctx, const std::string& recipient, const std::string& text, int terminal);

// Now as "yyyy-mm-dd hh:mm:ss" (local time).
std::string WaktuSekarang(Context& ctx);

// The first registered identity of a reseller code; empty when none (or on failure).
std::string NomorHPReseller(Context& ctx, const std::string& code);

// All identities of a reseller code as "1.hp, 2.hp"; empty when none (or on failure).
std::string DaftarHPReseller(Context& ctx, const std::string& code);

// The reseller code of an identity ("+62" read as "0"); "NC" when not registered. Throws on
// database failure.
std::string KodeResellerDariHP(Context& ctx, const std::string& identity);

// The reseller's name; "NC" when there is no such reseller (or on failure).
std::string NamaReseller(Context& ctx, const std::string& code);

} // namespace qovrel
