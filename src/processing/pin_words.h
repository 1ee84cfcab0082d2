#pragma once

#include <string>
#include <vector>

namespace qovrel {

// Where the PIN sits in a request, so that log lines never carry it.

// PIN word positions (word 0 = keyword) of an account command with `wordCount` words, as the
// dispatcher reads them; empty when the command has no PIN at a fixed place.
std::vector<std::size_t> commandPinWords(const std::string& code, std::size_t wordCount);

// The text split at single blanks with the words at `positions` shown as "***".
std::string maskWords(const std::string& text, const std::vector<std::size_t>& positions);

} // namespace qovrel
