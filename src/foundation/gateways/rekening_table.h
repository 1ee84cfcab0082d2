#pragma once

#include "foundation/db/database.h"

#include <optional>
#include <string>

namespace qovrel {

// SQL of the `rekening` table (the account journal; one running balance per reseller and account).
class RekeningTable {
public:
    explicit RekeningTable(Database& db) : db_(db) {}

    // The rebate account's code.
    static constexpr const char* kRekeningRebat = "10000001";

    // `saldo` of the reseller's newest row of the account; nullopt when there is none.
    std::optional<std::string> saldoTerakhir(const std::string& kodeReseller, const std::string& kodeRekening);

private:
    Database& db_;
};

} // namespace qovrel
