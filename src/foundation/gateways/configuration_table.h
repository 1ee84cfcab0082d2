#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qovrel {

// SQL of the `configuration` table.
class ConfigurationTable {
public:
    explicit ConfigurationTable(Database& db) : db_(db) {}

    // (kode, parsing) of the rows loaded as command keywords, in the database's order.
    std::vector<std::pair<std::string, std::string>> keywordRows();
    // `parsing` of the first row with this kode.
    std::optional<std::string> parsing(const std::string& kode);
    // The latest general information text.
    std::optional<std::string> informasiUmum();

    // Raises the 'LastTRXID' row by one in a single statement and returns the new number (an
    // empty or non-numeric value counts as 0). Two terminals never get the same number.
    // Creates the row when the installation has none.
    std::int64_t nextTrxId();
    // Writes the 'LastTRXID' row without changing it: the row lock that serialises purchases.
    void holdTrxId();
    // Stores a value as the last running number; the number of rows changed.
    std::uint64_t setLastTrxId(const std::string& value);
    // `biaya` (the fee) of the first row with this kode, as the server gives it; nullopt when none.
    std::optional<std::string> biaya(const std::string& kode);
    // `parsing` of the first row with this kode and level.
    std::optional<std::string> parsingLevel(const std::string& kode, int level);

private:
    Database& db_;
};

} // namespace qovrel
