/*
 * Turns text into whole numbers. leadingNumber skips leading blanks, takes one sign and reads
 * digits up to the first other character, while isWholeNumber demands that the trimmed text be
 * digits only.
 */
#include "foundation/db/value.h"

#include <limits>

namespace qovrel {

std::int64_t leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Checked before multiplying: with value 922337203685477580, digit 7 still fits and gives
        // the maximum, but digit 8 exceeds (kMax - 8) / 10 and saturates; negatives stop at -kMax.
        if (value > (kMax - digit) / 10) return negative ? -kMax : kMax; // saturate, never wrap
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

bool isWholeNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    // A lone sign or blank text ends up empty here and is rejected.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace qovrel
