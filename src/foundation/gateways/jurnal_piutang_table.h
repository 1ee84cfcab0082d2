#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// SQL of the `jurnal_piutang` table (the journal of deposits given on credit).
class JurnalPiutangTable {
public:
    explicit JurnalPiutangTable(Database& db) : db_(db) {}

    // `saldo` of the reseller's newest row (empty for NULL); nullopt when there is none.
    std::optional<std::string> latestSaldo(const std::string& kodeReseller);
    // The same, locking the rows read until the open transaction ends.
    std::optional<std::string> latestSaldoForUpdate(const std::string& kodeReseller);
    // Writes one journal row (reff 'REFF').
    void insert(const std::string& tanggal, const std::string& keterangan, std::int64_t debet, std::int64_t kredit,
                std::int64_t saldo, const std::string& kodeReseller);
    // True when the reseller has a repayment of exactly `debet` between the two times (both included).
    bool adaPelunasan(const std::string& kodeReseller, std::int64_t debet, const std::string& dayStart,
                      const std::string& dayEnd);

private:
    Database& db_;
};

} // namespace qovrel
