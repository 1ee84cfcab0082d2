#pragma once

#include "foundation/db/database.h"

namespace qovrel {

// One database transaction: begun on construction, rolled back on destruction unless
// committed. Money movements run inside one, with the rows they change locked
// (SELECT ... FOR UPDATE) and new values computed from the locked ones.
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.begin(); }
    ~Transaction() {
        if (!done_) db_.rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit() {
        db_.commit();
        done_ = true;
    }

private:
    Database& db_;
    bool done_ = false;
};

} // namespace qovrel
