/*
 * Keeps the sender identities of resellers. It lists and counts them per reseller, maps an
 * identity back to its reseller code and challenge, and adds, removes or replaces identities.
 * Removal and replacement also require the reseller code in their WHERE. An identity held by
 * another reseller is therefore left untouched, and the returned count of 0 tells the caller so.
 */
#include "foundation/gateways/hp_reseller_table.h"

namespace qovrel {

std::vector<std::string> HpResellerTable::hpOf(const std::string& kodeReseller) {
    std::vector<std::string> out;
    // ORDER BY id keeps registration order, so the first element here and firstHp name the same
    // identity.
    for (const Row& r : db_.query("SELECT hp FROM hp_reseller WHERE kode_reseller = ? ORDER BY id", {kodeReseller}))
        out.push_back(r.text("hp"));
    return out;
}

std::optional<std::string> HpResellerTable::firstHp(const std::string& kodeReseller) {
    return db_.query("SELECT hp FROM hp_reseller WHERE kode_reseller = ? ORDER BY id LIMIT 1", {kodeReseller})
        .optionalText("hp");
}

std::optional<std::string> HpResellerTable::kodeReseller(const std::string& hp) {
    return db_.query("SELECT kode_reseller FROM hp_reseller WHERE hp = ? LIMIT 1", {hp}).optionalText("kode_reseller");
}

std::optional<std::string> HpResellerTable::challenge(const std::string& hp) {
    return db_.query("SELECT challenge FROM hp_reseller WHERE hp = ? LIMIT 1", {hp}).optionalText("challenge");
}

std::uint64_t HpResellerTable::deleteHpOf(const std::string& hp, const std::string& kodeReseller) {
    return db_.execute("DELETE FROM hp_reseller WHERE hp = ? AND kode_reseller = ?", {hp, kodeReseller});
}

void HpResellerTable::insert(const std::string& kodeReseller, const std::string& hp, const std::string& challenge,
                             const std::string& opr) {
    db_.execute("INSERT INTO hp_reseller (kode_reseller, hp, challenge, opr) VALUES (?, ?, ?, ?)",
                {kodeReseller, hp, challenge, opr});
}

std::int64_t HpResellerTable::countOf(const std::string& kodeReseller) {
    return db_.query("SELECT COUNT(*) AS n FROM hp_reseller WHERE kode_reseller = ?", {kodeReseller})
        .firstInteger("n")
        .value_or(0);
}

std::uint64_t HpResellerTable::replaceHpOf(const std::string& hpLama, const std::string& hpBaru,
                                           const std::string& challenge, const std::string& kodeReseller) {
    // The new hp and its challenge are written in one statement, so the new identity never keeps
    // the old challenge.
    return db_.execute("UPDATE hp_reseller SET hp = ?, challenge = ? WHERE hp = ? AND kode_reseller = ?",
                       {hpBaru, challenge, hpLama, kodeReseller});
}

} // namespace qovrel
