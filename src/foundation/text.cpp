/*
 * Implements the shared text helpers with ASCII-only case mapping and whitespace rules, so any
 * other byte, UTF-8 sequences included, passes through untouched. The case-insensitive functions
 * compare or search lower-cased copies. The UTF-8 helpers count characters by skipping
 * continuation bytes and do not validate the encoding.
 */
#include "foundation/text.h"

#include <clocale>

namespace qovrel {

namespace {
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
} // namespace

std::string_view trimView(std::string_view s) {
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::string trim(std::string_view s) { return std::string(trimView(s)); }

std::string toUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = upper(c);
    return out;
}

std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

bool containsNoCase(std::string_view s, std::string_view part) {
    return toLower(s).find(toLower(part)) != std::string::npos;
}

// An empty separator returns the whole text as one piece. Otherwise n separators give n+1 pieces,
// so split("a||b", "|") gives "a", "", "b".
std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> parts;
    if (sep.empty()) {
        parts.emplace_back(s);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, at - start));
        start = at + sep.size();
    }
}

// The search resumes after the matched `from`, so text inserted from `to` is never rescanned. An
// empty `from` returns the input unchanged, since it would otherwise match forever at the same
// place.
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(from, start);
        if (at == std::string_view::npos) break;
        out.append(s.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(s.substr(start));
    return out;
}

// Positions found in the lower-cased copy are applied to the original. This works because lower()
// maps byte for byte and never changes the length.
std::string replaceAllNoCase(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    const std::string ls = toLower(s), lf = toLower(from);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = ls.find(lf, start);
        if (at == std::string::npos) break;
        out.append(s.substr(start, at - start));
        out.append(to);
        start = at + from.size();
    }
    out.append(s.substr(start));
    return out;
}

std::string fillTemplate(std::string_view text, const std::vector<std::pair<std::string_view, std::string>>& values) {
    std::string out(text);
    // Placeholders are applied in order to the running result, so a value that contains a later
    // placeholder is replaced as well.
    for (const auto& [placeholder, value] : values) out = replaceAll(out, placeholder, value);
    return out;
}

std::string formatAmount(std::int64_t amount) {
    if (amount == 0) return {};
    const char* sep = std::localeconv()->thousands_sep;
    const std::string separator = (sep && *sep) ? sep : ",";
    const bool negative = amount < 0;
    // Work on the unsigned magnitude so that the smallest value cannot overflow.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(amount) : static_cast<std::uint64_t>(amount);
    std::string digits = std::to_string(magnitude);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // For -1234567 the digits are "1234567" and n=7, so separators go before indices 1 and 4
        // (n-i of 6 and 3), giving "-1,234,567" when the separator is ",".
        if (i > 0 && (n - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string escapeLike(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Each step takes one lead byte plus the continuation bytes that follow it. For "aé" (bytes 61 C3
// A9), chars=1 returns 1 and chars=2 returns 3.
std::size_t utf8Prefix(std::string_view text, std::size_t chars) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < chars; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

// Counts every byte that is not of the form 10xxxxxx.
std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace qovrel
