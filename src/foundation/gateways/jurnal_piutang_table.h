#pragma once

#include "foundation/db/database.h"

#include <optional>
#include <string>

namespace qovrel {

// SQL of the `jurnal_piutang` table (the journal of deposits given on credit).
class JurnalPiutangTable {
public:
    explicit JurnalPiutangTable(Database& db) : db_(db) {}

    // `saldo` of the reseller's newest row (empty for NULL); nullopt when there is none.
    std::optional<std::string> latestSaldo(const std::string& kodeReseller);

private:
    Database& db_;
};

} // namespace qovrel
