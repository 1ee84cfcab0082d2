#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// SQL of the `terminal_lease` table (which process holds a terminal number).
class TerminalLeaseTable {
public:
    explicit TerminalLeaseTable(Database& db) : db_(db) {}

    struct Holder {
        std::string host;
        std::int64_t pid = 0;
        std::string token, since;
        std::int64_t secondsLeft = 0; // until the lease runs out (server time); <= 0 when it has
    };

    // Writes the lease for `token` unless another token holds one that has not run out (or
    // `replacing` names that token); renews it when `token` already holds it.
    void claim(int terminal, const std::string& host, std::int64_t pid, const std::string& token, int seconds,
               const std::string& replacing);
    // The lease row read with a lock; nullopt when there is none.
    std::optional<Holder> holderForUpdate(int terminal);
    // Removes the lease of `token`.
    void release(int terminal, const std::string& token);

private:
    Database& db_;
};

} // namespace qovrel
