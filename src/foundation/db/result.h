#pragma once

#include "foundation/db/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qovrel {

// Column names of one result, looked up without regard to case.
class Columns {
public:
    explicit Columns(std::vector<std::string> names);
    // Index of the column or -1.
    int find(std::string_view name) const;
    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
};

// One fetched row. Values are kept as the server's text; typed reads convert.
class Row {
public:
    Row(std::shared_ptr<const Columns> columns, std::vector<std::optional<std::string>> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    // Text of the column; empty for NULL. Throws std::out_of_range for an unknown column.
    const std::string& text(std::string_view column) const;
    // Leading whole number of the column's text; 0 for NULL or non-numeric.
    std::int64_t integer(std::string_view column) const;
    bool isNull(std::string_view column) const;
    // By position (0-based).
    const std::string& text(std::size_t index) const;
    std::int64_t integer(std::size_t index) const;
    std::size_t size() const { return values_.size(); }

private:
    const std::optional<std::string>& at(std::string_view column) const;

    std::shared_ptr<const Columns> columns_;
    std::vector<std::optional<std::string>> values_;
};

// All rows of a query, fetched at once: the count is exact.
class Result {
public:
    Result() = default;
    explicit Result(std::vector<Row> rows) : rows_(std::move(rows)) {}

    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const Row& operator[](std::size_t i) const { return rows_.at(i); }
    const Row& front() const { return rows_.at(0); }
    auto begin() const { return rows_.begin(); }
    auto end() const { return rows_.end(); }

    // Text of a column of the first row, or `fallback` when there is no row.
    std::string firstText(std::string_view column, std::string fallback = {}) const;
    std::optional<std::int64_t> firstInteger(std::string_view column) const;
    // Text of a column of the first row, or nothing when there is no row.
    std::optional<std::string> optionalText(std::string_view column) const;

private:
    std::vector<Row> rows_;
};

} // namespace qovrel
