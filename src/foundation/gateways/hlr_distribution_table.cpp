/*
 * Reads terminal lists from hlr_distribution, matching a key against semicolon-delimited key
 * lists.
 */
#include "foundation/gateways/hlr_distribution_table.h"

#include "foundation/text.h"

namespace qovrel {

std::vector<std::string> HlrDistributionTable::activeKeyLists() {
    std::vector<std::string> lists;
    for (const Row& r : db_.query("SELECT nomor_prefik FROM hlr_distribution WHERE status = '1'"))
        lists.push_back(r.text("nomor_prefik"));
    return lists;
}

std::optional<std::string> HlrDistributionTable::tujuanForKey(const std::string& key) {
    // Wrapping the escaped key in ";" matches whole entries only: key "12" finds ";12;34;" but not
    // ";123;".
    Result r = db_.query("SELECT tujuan FROM hlr_distribution WHERE nomor_prefik LIKE ? LIMIT 1",
                         {"%;" + escapeLike(key) + ";%"});
    if (r.empty()) return std::nullopt;
    return r.front().text("tujuan");
}

} // namespace qovrel
