#include "foundation/gateways/tarsim_kode_table.h"

namespace qovrel {

std::optional<std::string> TarsimKodeTable::kode(const std::string& hlr) {
    Result r = db_.query("SELECT kode FROM tarsim_kode WHERE hlr = ? LIMIT 1", {hlr});
    if (r.empty()) return std::nullopt;
    return r.front().text("kode");
}

} // namespace qovrel
