#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// SQL of the `ym_queue` table (texts exchanged with the companion program of a terminal).
class YmQueueTable {
public:
    explicit YmQueueTable(Database& db) : db_(db) {}

    struct Row {
        std::string id, tanggal, msisdn, pesan, terminal, trxId;
    };

    // True when the same text already waits for the terminal (any trx_id, any msisdn).
    bool hasText(int terminal, const std::string& pesan);
    void insert(const std::string& tanggal, const std::string& msisdn, const std::string& pesan, int terminal,
                const std::string& trxId);
    // The oldest row of the terminal with this trx_id; nullopt when none.
    std::optional<Row> oldest(int terminal, const std::string& trxId);
    std::uint64_t remove(const std::string& id);

private:
    Database& db_;
};

} // namespace qovrel
