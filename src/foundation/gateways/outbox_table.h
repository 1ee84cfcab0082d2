#pragma once

#include "foundation/db/database.h"

#include <string>

namespace qovrel {

// SQL of the `outbox` table (messages already sent).
class OutboxTable {
public:
    explicit OutboxTable(Database& db) : db_(db) {}

    void insert(const std::string& datetime, const std::string& tujuan, const std::string& pesan, int status,
                int terminal, const std::string& kodeProduk, const std::string& kodeReseller);

private:
    Database& db_;
};

} // namespace qovrel
