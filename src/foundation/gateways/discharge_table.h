#pragma once

#include "foundation/db/database.h"

#include <optional>
#include <string>

namespace qovrel {

// SQL of the `discharge` table (texts added to the messages of a sender group).
class DischargeTable {
public:
    explicit DischargeTable(Database& db) : db_(db) {}

    // `pesan` of the first row of the sender key; nullopt when none.
    std::optional<std::string> pesan(const std::string& pengirim);

private:
    Database& db_;
};

} // namespace qovrel
