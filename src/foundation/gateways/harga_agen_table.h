#pragma once

#include "foundation/db/database.h"

#include <cstdint>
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

    // True when the reseller has a row in the group.
    bool exists(const std::string& kodeKelompok, const std::string& kodeReseller);
    // Sets the rebate of the reseller's rows in the group.
    void setRebat(const std::string& kodeKelompok, const std::string& kodeReseller, std::int64_t rebat);
    // A new row: `upline` grants `kodeReseller` the rebate (harga and harga_agen 0).
    void insert(const std::string& kodeKelompok, const std::string& kodeReseller, const std::string& upline,
                std::int64_t rebat);

private:
    Database& db_;
};

} // namespace qovrel
