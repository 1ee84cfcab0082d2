#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qovrel {

// Small text services shared by every layer.

std::string_view trimView(std::string_view s);
std::string trim(std::string_view s);
std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view s, std::string_view prefix);
bool containsNoCase(std::string_view s, std::string_view part);

// Splits at every occurrence of sep (empty pieces kept), like the family's Split.
std::vector<std::string> split(std::string_view s, std::string_view sep);

// Replaces every occurrence of `from` with `to`.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
// Replaces every occurrence of `from` regardless of letter case.
std::string replaceAllNoCase(std::string_view s, std::string_view from, std::string_view to);

// Fills a reply template: every occurrence of each placeholder is replaced; unknown ones stay.
std::string fillTemplate(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& values);

// Amounts as "#,#": thousands grouped with the locale's separator ("," when the locale has none);
// an empty text for 0.
std::string formatAmount(std::int64_t amount);

// Byte length of the first `chars` UTF-8 characters of text (all of it when shorter).
std::size_t utf8Prefix(std::string_view text, std::size_t chars);
// Number of UTF-8 characters of text.
std::size_t utf8Length(std::string_view text);

// Escapes %, _ and \ so that a value can be part of a bound LIKE pattern.
std::string escapeLike(std::string_view value);

} // namespace qovrel
