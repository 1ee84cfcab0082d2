#pragma once

#include "foundation/db/database.h"

#include <string>

namespace qovrel {

// SQL of the `fisik` table: physical vouchers already given.
class FisikTable {
public:
    explicit FisikTable(Database& db) : db_(db) {}

    // True when a physical voucher of the product was given to the destination.
    bool exists(const std::string& kodeProduk, const std::string& tujuan);

private:
    Database& db_;
};

} // namespace qovrel
