#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// One row of `inbox`: a request taken in.
struct InboxRow {
    std::string datetime;
    std::string pengirim;
    std::string pesan;
    int status = 1;
    int terminal = 0;
    std::string kdrs;
    std::string trxid;
    int lineOut = 0;
};

// SQL of the `inbox` table.
class InboxTable {
public:
    explicit InboxTable(Database& db) : db_(db) {}

    void insert(const InboxRow& row);

    // `pesan` of the first request between the two times from a sender written as `kodeReseller` + "@"...
    // whose text equals `pesan`; nullopt when none.
    std::optional<std::string> pesanDariReseller(const std::string& kodeReseller, const std::string& dayStart,
                                                 const std::string& dayEnd, const std::string& pesan);
    // `line_out` of the reseller's latest request with this text received at most 12 hours before `now`.
    std::optional<std::int64_t> lineOutTerakhir(const std::string& kdrs, const std::string& pesan,
                                                const std::string& now);

private:
    Database& db_;
};

} // namespace qovrel
