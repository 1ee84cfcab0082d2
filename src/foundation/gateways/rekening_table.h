#pragma once

#include "foundation/db/database.h"

#include <cstdint>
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
    // The same, locking the rows read until the open transaction ends.
    std::optional<std::string> saldoTerakhirForUpdate(const std::string& kodeReseller,
                                                      const std::string& kodeRekening);
    // Writes one journal row (opr empty).
    void insert(const std::string& tanggal, const std::string& kodeRekening, std::int64_t debet, std::int64_t kredit,
                std::int64_t saldo, const std::string& kodeReseller, const std::string& uraian);

private:
    Database& db_;
};

} // namespace qovrel
