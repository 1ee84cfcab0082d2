/*
 * Implements name and position lookups over fetched rows and the first-row helpers of Result.
 * Every name lookup goes through Row::at, which asks the shared Columns for a case-insensitive
 * index and throws std::out_of_range when the name is unknown. NULL reads as empty text or 0, so
 * only isNull tells it apart from an empty or zero value. The first-row helpers check for an empty
 * result before touching a row.
 */
#include "foundation/db/result.h"

#include <stdexcept>

namespace qovrel {

namespace {

// Folds only ASCII letters, so "Amount" matches "aMOUNT" while other bytes must be equal.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Lives for the whole program, so text() can return a reference even for NULL.
const std::string kEmpty;

} // namespace

Columns::Columns(std::vector<std::string> names) : names_(std::move(names)) {}

int Columns::find(std::string_view name) const {
    // Linear scan; when two columns share a name, the first one wins.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (sameName(names_[i], name)) return static_cast<int>(i);
    return -1;
}

const std::optional<std::string>& Row::at(std::string_view column) const {
    // A row built without Columns treats every name as unknown.
    const int i = columns_ ? columns_->find(column) : -1;
    if (i < 0) throw std::out_of_range("no column " + std::string(column));
    return values_[static_cast<std::size_t>(i)];
}

const std::string& Row::text(std::string_view column) const {
    const auto& v = at(column);
    return v ? *v : kEmpty;
}

std::int64_t Row::integer(std::string_view column) const {
    const auto& v = at(column);
    return v ? leadingNumber(*v) : 0;
}

bool Row::isNull(std::string_view column) const { return !at(column).has_value(); }

const std::string& Row::text(std::size_t index) const {
    // at() throws std::out_of_range for an index at or past size().
    const auto& v = values_.at(index);
    return v ? *v : kEmpty;
}

std::int64_t Row::integer(std::size_t index) const {
    const auto& v = values_.at(index);
    return v ? leadingNumber(*v) : 0;
}

std::string Result::firstText(std::string_view column, std::string fallback) const {
    if (rows_.empty()) return fallback;
    return rows_.front().text(column);
}

std::optional<std::string> Result::optionalText(std::string_view column) const {
    if (rows_.empty()) return std::nullopt;
    // A NULL in the first row gives an empty string here, not nullopt.
    return rows_.front().text(column);
}

std::optional<std::int64_t> Result::firstInteger(std::string_view column) const {
    if (rows_.empty()) return std::nullopt;
    return rows_.front().integer(column);
}

} // namespace qovrel
