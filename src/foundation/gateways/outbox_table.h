#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// SQL of the `outbox` table (messages already sent).
class OutboxTable {
public:
    explicit OutboxTable(Database& db) : db_(db) {}

    void insert(const std::string& datetime, const std::string& tujuan, const std::string& pesan, int status,
                int terminal, const std::string& kodeProduk, const std::string& kodeReseller);

    // `terminal` of the latest message sent for the reseller's product and destination at most 12 hours
    // before `now`.
    std::optional<std::int64_t> terminalTerakhir(const std::string& tujuan, const std::string& kodeProduk,
                                                 const std::string& kodeReseller, const std::string& now);

private:
    Database& db_;
};

} // namespace qovrel
