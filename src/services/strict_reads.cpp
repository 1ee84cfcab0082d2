#include "services/strict_reads.h"

#include "foundation/gateways/configuration_table.h"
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

std::string configText(Context& ctx, const std::string& kode) {
    return ConfigurationTable(ctx.db).parsing(kode).value_or(std::string());
}

} // namespace qovrel
