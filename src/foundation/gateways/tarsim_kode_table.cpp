/*
 * Reads the product-code stem for a number prefix from its first matching row.
 */
#include "foundation/gateways/tarsim_kode_table.h"

namespace qovrel {

std::optional<std::string> TarsimKodeTable::kode(const std::string& hlr) {
    return db_.query("SELECT kode FROM tarsim_kode WHERE hlr = ? LIMIT 1", {hlr}).optionalText("kode");
}

} // namespace qovrel
