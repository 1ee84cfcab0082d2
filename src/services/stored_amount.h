#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// A stored amount or counter read for a money decision: no row, an empty value or one that is no
// number counts as 0. The database's own failures are not this function's business: they reach
// the caller unchanged.
std::int64_t storedAmount(const std::optional<std::string>& text);

} // namespace qovrel
