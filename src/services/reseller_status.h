#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// A master reseller (status 2) switches another reseller on (1) or off (0); other values are
// written without a reply. Answers to `number`.
void UbahStatusReseller(Context& ctx, const std::string& number, const std::string& kode, std::uint8_t status);

// The reseller's identities, level and balance, answered to `number` in replies of at most 160
// characters; only about the requester's own code. `terminal` names the log of a failure.
void TampilInfoReseller(Context& ctx, const std::string& kode, const std::string& number, int terminal);

} // namespace qovrel
