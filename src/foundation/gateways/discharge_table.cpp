/*
 * Looks up the text the discharge table holds for a sender key.
 */
#include "foundation/gateways/discharge_table.h"

namespace qovrel {

std::optional<std::string> DischargeTable::pesan(const std::string& pengirim) {
    return db_.query("SELECT pesan FROM discharge WHERE pengirim = ? LIMIT 1", {pengirim}).optionalText("pesan");
}

} // namespace qovrel
