#include "foundation/gateways/reseller_log_table.h"

namespace qovrel {

std::optional<std::string> ResellerLogTable::depositKredit(const std::string& kodeReseller) {
    return db_.query("SELECT deposit_kredit FROM reseller_log WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .optionalText("deposit_kredit");
}

std::optional<std::string> ResellerLogTable::hit(const std::string& kodeReseller) {
    return db_.query("SELECT hit FROM reseller_log WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .optionalText("hit");
}

} // namespace qovrel
