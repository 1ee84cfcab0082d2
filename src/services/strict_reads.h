#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// Reads for the money commands. Unlike the general lookups (which answer a default on any
// failure), they let the database's own failures through to the request's boundary: a fault must
// never be taken for an empty balance or a missing template.

// A stored amount or counter: no row, an empty value or one that is no number counts as 0.
std::int64_t storedAmount(const std::optional<std::string>& text);

// What the reseller has waiting (status '2'), as the credit check reads it: the reporting
// companion's sum, or the ledger's when the companion has none.
std::int64_t pendingAmount(Context& ctx, const std::string& kode);

// The `parsing` of the first configuration row of `kode` (a template or a setting); empty without one.
std::string configText(Context& ctx, const std::string& kode);

} // namespace qovrel
