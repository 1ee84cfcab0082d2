#include "foundation/gateways/reseller_log_table.h"

namespace qovrel {

std::optional<std::string> ResellerLogTable::depositKredit(const std::string& kodeReseller) {
    Result r = db_.query("SELECT deposit_kredit FROM reseller_log WHERE kode_reseller = ? LIMIT 1", {kodeReseller});
    if (r.empty()) return std::nullopt;
    return r.front().text("deposit_kredit");
}

std::optional<std::string> ResellerLogTable::hit(const std::string& kodeReseller) {
    Result r = db_.query("SELECT hit FROM reseller_log WHERE kode_reseller = ? LIMIT 1", {kodeReseller});
    if (r.empty()) return std::nullopt;
    return r.front().text("hit");
}

} // namespace qovrel
