#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qovrel {

// The leading whole number of a text ("12abc" -> 12, "" -> 0), as the family reads numbers.
std::int64_t leadingInteger(std::string_view text);
// A stored byte setting: its leading number when it is 0..255, else `fallback`.
int byteSetting(const std::string& text, int fallback);
// A stored Boolean setting: "True"/"-1"/any non-zero number is true, "False"/"0" false.
bool boolSetting(const std::string& text, bool fallback);
// Characters of a UTF-8 text (not bytes).
std::size_t characterCount(std::string_view text);

} // namespace qovrel
