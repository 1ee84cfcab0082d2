/*
 * Strict reads for the money commands: amount text parsed through amount32 with unusable values as
 * 0, the waiting sum preferring the companion's figure, and a configuration text.
 */
#include "services/strict_reads.h"

#include "foundation/gateways/configuration_table.h"
#include "foundation/gateways/transaksi_table.h"
#include "foundation/text.h"
#include "rules/money.h"

#include <stdexcept>

namespace qovrel {

std::int64_t storedAmount(const std::optional<std::string>& text) {
    if (!text || trimView(*text).empty()) return 0;
    try {
        return amount32(*text, "amount");
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

std::int64_t pendingAmount(Context& ctx, const std::string& kode) {
    TransaksiTable transaksi(ctx.db);
    // A companion sum that is missing or fails amount32 falls back to the ledger's sum, which is
    // itself 0 when absent or unreadable.
    if (const auto companion = transaksi.sumMenungguCompanion(kode)) {
        try {
            return amount32(*companion, "sum(harga_beli)");
        } catch (const std::invalid_argument&) {
            // an unreadable sum: the ledger's is asked instead
        }
    }
    return storedAmount(transaksi.sumMenunggu(kode));
}

std::string configText(Context& ctx, const std::string& kode) {
    return ConfigurationTable(ctx.db).parsing(kode).value_or(std::string());
}

} // namespace qovrel
