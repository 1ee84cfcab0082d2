#pragma once

#include "foundation/db/database.h"

#include <string>
#include <vector>

namespace qovrel {

// SQL of the `balasan` table (canned answers).
class BalasanTable {
public:
    explicit BalasanTable(Database& db) : db_(db) {}

    // Keywords of the customer-service answers, oldest row first.
    std::vector<std::string> csKeywords();
    // The customer-service answers of one keyword, oldest row first.
    std::vector<std::string> csAnswers(const std::string& katakunci);

private:
    Database& db_;
};

} // namespace qovrel
