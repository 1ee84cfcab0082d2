/*
 * Reads loosely stored values: leadingInteger takes the number at the start of a trimmed text,
 * byteSetting and boolSetting build on it and also take the words True and False, and
 * characterCount counts UTF-8 characters.
 */
#include "link/text_value.h"

#include "foundation/text.h"

namespace qovrel {

std::int64_t leadingInteger(std::string_view text) {
    text = trimView(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Digits that could overflow are dropped, so twenty nines give eighteen nines.
        if (value > (INT64_MAX - 9) / 10) break;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

int byteSetting(const std::string& text, int fallback) {
    const std::string t = trim(text);
    if (t.empty() || !((t[0] >= '0' && t[0] <= '9') || t[0] == '-' || t[0] == '+')) {
        if (equalsNoCase(t, "True")) return 1;
        if (equalsNoCase(t, "False")) return 0;
        return fallback;
    }
    const std::int64_t v = leadingInteger(t);
    // A value out of range, such as "300" or "-1", gives the fallback.
    return (v >= 0 && v <= 255) ? static_cast<int>(v) : fallback;
}

bool boolSetting(const std::string& text, bool fallback) {
    const std::string t = trim(text);
    if (equalsNoCase(t, "True")) return true;
    if (equalsNoCase(t, "False")) return false;
    if (!t.empty() && ((t[0] >= '0' && t[0] <= '9') || t[0] == '-')) return leadingInteger(t) != 0;
    return fallback;
}

std::size_t characterCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace qovrel
