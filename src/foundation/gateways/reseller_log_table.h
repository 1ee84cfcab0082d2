#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// SQL of the `reseller_log` table (per-reseller counters and credit allowance).
class ResellerLogTable {
public:
    explicit ResellerLogTable(Database& db) : db_(db) {}

    // `deposit_kredit` of the reseller's row (empty for NULL); nullopt when there is none.
    std::optional<std::string> depositKredit(const std::string& kodeReseller);
    // `hit` of the reseller's row (its request counter); nullopt when there is none.
    std::optional<std::string> hit(const std::string& kodeReseller);
    // `hit`, locking the row until the open transaction ends; nullopt when there is none.
    std::optional<std::string> hitForUpdate(const std::string& kodeReseller);
    // Sets the counter; the number of rows changed.
    std::uint64_t setHit(const std::string& kodeReseller, std::int64_t hit);
    // Empties the counter and marks the row 'Reset Done'; the number of rows changed.
    std::uint64_t resetHit(const std::string& kodeReseller);
    // Adds to the counter, creating the reseller's row when it has none.
    void tambahHit(const std::string& kodeReseller, std::int64_t hit);
    // `biaya` (the promotion fee); nullopt when there is no row.
    std::optional<std::string> biaya(const std::string& kodeReseller);
    // Stores the promotion text, creating the reseller's row when it has none.
    void setPesanPromo(const std::string& kodeReseller, const std::string& pesan);

private:
    Database& db_;
};

} // namespace qovrel
