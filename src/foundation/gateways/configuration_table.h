#pragma once

#include "foundation/db/database.h"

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

private:
    Database& db_;
};

} // namespace qovrel
