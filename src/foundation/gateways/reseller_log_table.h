#pragma once

#include "foundation/db/database.h"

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

private:
    Database& db_;
};

} // namespace qovrel
