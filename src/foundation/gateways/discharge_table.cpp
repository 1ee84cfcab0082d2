#include "foundation/gateways/discharge_table.h"

namespace qovrel {

std::optional<std::string> DischargeTable::pesan(const std::string& pengirim) {
    Result r = db_.query("SELECT pesan FROM discharge WHERE pengirim = ? LIMIT 1", {pengirim});
    if (r.empty()) return std::nullopt;
    return r.front().text("pesan");
}

} // namespace qovrel
