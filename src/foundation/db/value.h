#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace qovrel {

// A value bound to a `?` of a statement. Text, whole number or NULL.
class Param {
public:
    Param(std::nullptr_t) {}
    Param(int v) : v_(static_cast<std::int64_t>(v)) {}
    Param(long v) : v_(static_cast<std::int64_t>(v)) {}
    Param(long long v) : v_(static_cast<std::int64_t>(v)) {}
    Param(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
    Param(std::string v) : v_(std::move(v)) {}
    Param(std::string_view v) : v_(std::string(v)) {}
    Param(const char* v) : v_(std::string(v)) {}
    template <class T>
    Param(const std::optional<T>& v) {
        if (v) *this = Param(*v);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
    std::int64_t integer() const { return std::get<std::int64_t>(v_); }
    const std::string& text() const { return std::get<std::string>(v_); }

private:
    std::variant<std::monostate, std::int64_t, std::string> v_;
};

// The leading numeric part of a text as a whole number ("12abc" -> 12, "abc" -> 0,
// " -5" -> -5, "7.9" -> 7). Values read from text columns and from request texts use it.
std::int64_t leadingNumber(std::string_view text);

// True when the whole text (after trimming) is a whole number.
bool isWholeNumber(std::string_view text);

} // namespace qovrel
