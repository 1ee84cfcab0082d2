#pragma once

#include "foundation/db/database.h"

#include <optional>
#include <string>
#include <vector>

namespace qovrel {

// SQL of the `hlr_distribution` table: terminal lists keyed by area, reseller, group or prefix.
class HlrDistributionTable {
public:
    explicit HlrDistributionTable(Database& db) : db_(db) {}

    // `nomor_prefik` of every active row (status '1'), in the database's order.
    std::vector<std::string> activeKeyLists();
    // `tujuan` (a terminal list) of the first row whose key list holds ";" + key + ";".
    std::optional<std::string> tujuanForKey(const std::string& key);

private:
    Database& db_;
};

} // namespace qovrel
