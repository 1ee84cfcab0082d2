#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qovrel {

// SQL of the `hp_reseller` table (the sender identities of the resellers).
class HpResellerTable {
public:
    explicit HpResellerTable(Database& db) : db_(db) {}

    // Every identity of the reseller, in the order they were registered.
    std::vector<std::string> hpOf(const std::string& kodeReseller);
    // The first identity of the reseller, nullopt when it has none.
    std::optional<std::string> firstHp(const std::string& kodeReseller);
    // The reseller code of the identity, nullopt when it is not registered.
    std::optional<std::string> kodeReseller(const std::string& hp);
    // The stored challenge of the identity, nullopt when it is not registered.
    std::optional<std::string> challenge(const std::string& hp);
    // Removes the identity when it belongs to the reseller; the number of rows removed.
    std::uint64_t deleteHpOf(const std::string& hp, const std::string& kodeReseller);
    // Writes a new identity. An identity already registered fails on the unique key (DatabaseError).
    void insert(const std::string& kodeReseller, const std::string& hp, const std::string& challenge,
                const std::string& opr);
    // Number of identities of the reseller.
    std::int64_t countOf(const std::string& kodeReseller);
    // Replaces one of the reseller's identities by another with its challenge; the number of rows changed.
    std::uint64_t replaceHpOf(const std::string& hpLama, const std::string& hpBaru, const std::string& challenge,
                              const std::string& kodeReseller);

private:
    Database& db_;
};

} // namespace qovrel
