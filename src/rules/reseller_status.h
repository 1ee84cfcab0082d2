#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// False when the reseller's row says inactive (status 0); the "ResellerInaktif" reply has then
// been queued for `number`. No row (e.g. "NC") is not inactive. Throws on database failure.
bool CekResellerAktif(Context& ctx, const std::string& number, const std::string& member);

} // namespace qovrel
