#pragma once

#include "foundation/db/database.h"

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

private:
    Database& db_;
};

} // namespace qovrel
