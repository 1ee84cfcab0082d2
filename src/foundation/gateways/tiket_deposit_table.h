#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qovrel {

// SQL of the `tiket_deposit` table (deposit top-up tickets; status 0 waits for the transfer).
class TiketDepositTable {
public:
    explicit TiketDepositTable(Database& db) : db_(db) {}

    // True when the table holds no ticket at all.
    bool kosong();
    // Lets the first ticket's id be 11 (ticket amounts add the id, and small ids would make amounts
    // that look like plain deposits). A statement of the schema: it ends any open transaction.
    void mulaiDariSebelas();
    // Writes an open ticket for `tiket` (both dates `tanggal`); returns the row's id.
    std::int64_t insert(const std::string& tanggal, const std::string& msisdn, const std::string& kodeReseller,
                        std::int64_t tiket);
    // Sets a ticket's amount; the number of rows changed.
    std::uint64_t setTiket(std::int64_t id, std::int64_t tiket);
    // `tiket` of the reseller's open tickets, oldest first.
    std::vector<std::string> tiketTerbuka(const std::string& kodeReseller);

private:
    Database& db_;
};

} // namespace qovrel
