#pragma once

#include "foundation/db/database.h"

#include <optional>
#include <string>

namespace qovrel {

// SQL of the `harga_agen` table: the rebate an upline grants a downline, per group. In these
// rows `kode_produk` holds the code of the next reseller up the chain.
class HargaAgenTable {
public:
    explicit HargaAgenTable(Database& db) : db_(db) {}

    struct Step {
        std::string upline; // `kode_produk`: the next reseller up
        std::string rebat;  // as the server gives it (empty for NULL)
    };
    // The first row for the reseller in the group; nullopt when there is none.
    std::optional<Step> stepUp(const std::string& kodeKelompok, const std::string& kodeReseller);

private:
    Database& db_;
};

} // namespace qovrel
