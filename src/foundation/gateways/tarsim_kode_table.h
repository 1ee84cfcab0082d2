#pragma once

#include "foundation/db/database.h"

#include <optional>
#include <string>

namespace qovrel {

// SQL of the `tarsim_kode` table: the product-code stem that serves a number prefix.
class TarsimKodeTable {
public:
    explicit TarsimKodeTable(Database& db) : db_(db) {}

    // `kode` of the prefix; nullopt when the prefix has no row.
    std::optional<std::string> kode(const std::string& hlr);

private:
    Database& db_;
};

} // namespace qovrel
