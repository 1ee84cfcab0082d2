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

// A request whose form is not known yet (words at blanks): every word after the first that is
// short enough to be a PIN (under 9 characters) shown as "***". Keeps the keyword and the
// destinations (phone numbers, customer ids) readable.
std::string maskUnknownRequest(const std::string& text);

} // namespace qovrel
