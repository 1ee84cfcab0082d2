#pragma once

#include "foundation/db/database.h"

#include <optional>
#include <string>

namespace qovrel {

// SQL of the `kelompok` table (a price group's price of each product).
class KelompokTable {
public:
    explicit KelompokTable(Database& db) : db_(db) {}

    // The price and rebate values of a group's row, as the server gives them (empty for NULL).
    struct Harga {
        std::string harga, harga_master, harga_dealer, rebat, rebat_master, rebat_dealer;
    };
    // The first row of the group and product; nullopt when there is none.
    std::optional<Harga> harga(const std::string& kodeKelompok, const std::string& kodeProduk);

private:
    Database& db_;
};

} // namespace qovrel
