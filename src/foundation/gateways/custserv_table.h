#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <string>

namespace qovrel {

// SQL of the `custserv` table (complaints to customer service).
class CustservTable {
public:
    explicit CustservTable(Database& db) : db_(db) {}

    // Number of the identity's complaints whose text begins with `awal` (taken literally: "%", "_"
    // and "\" in it match only themselves).
    std::int64_t countStartingWith(const std::string& hpReseller, const std::string& awal);
    void insert(const std::string& kodeReseller, const std::string& hpReseller, const std::string& keterangan);

private:
    Database& db_;
};

} // namespace qovrel
