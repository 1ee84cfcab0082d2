#pragma once

#include "foundation/db/database.h"

#include <optional>
#include <string>

namespace qovrel {

// SQL of the `e2e_queue` table: terminals store the result of a bill inquiry here (the leading
// number of `pesan` is the bill total); rows of terminal 0 record the buyer's phone of a
// customer number.
class E2eQueueTable {
public:
    explicit E2eQueueTable(Database& db) : db_(db) {}

    void insert(const std::string& tanggal, const std::string& msisdn, const std::string& pesan, int terminal,
                const std::string& trxId);
    // `pesan` of the newest inquiry row (a terminal's, not 0) whose msisdn or trx_id is `id`;
    // nullopt when there is none.
    std::optional<std::string> pesanInquiry(const std::string& id);

private:
    Database& db_;
};

} // namespace qovrel
