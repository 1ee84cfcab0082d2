#include "foundation/gateways/hp_reseller_table.h"

namespace qovrel {

std::vector<std::string> HpResellerTable::hpOf(const std::string& kodeReseller) {
    std::vector<std::string> out;
    for (const Row& r : db_.query("SELECT hp FROM hp_reseller WHERE kode_reseller = ? ORDER BY id", {kodeReseller}))
        out.push_back(r.text("hp"));
    return out;
}

std::optional<std::string> HpResellerTable::firstHp(const std::string& kodeReseller) {
    Result r = db_.query("SELECT hp FROM hp_reseller WHERE kode_reseller = ? ORDER BY id LIMIT 1", {kodeReseller});
    if (r.empty()) return std::nullopt;
    return r.front().text("hp");
}

std::optional<std::string> HpResellerTable::kodeReseller(const std::string& hp) {
    Result r = db_.query("SELECT kode_reseller FROM hp_reseller WHERE hp = ? LIMIT 1", {hp});
    if (r.empty()) return std::nullopt;
    return r.front().text("kode_reseller");
}

std::optional<std::string> HpResellerTable::challenge(const std::string& hp) {
    Result r = db_.query("SELECT challenge FROM hp_reseller WHERE hp = ? LIMIT 1", {hp});
    if (r.empty()) return std::nullopt;
    return r.front().text("challenge");
}

std::uint64_t HpResellerTable::deleteHpOf(const std::string& hp, const std::string& kodeReseller) {
    return db_.execute("DELETE FROM hp_reseller WHERE hp = ? AND kode_reseller = ?", {hp, kodeReseller});
}

} // namespace qovrel
