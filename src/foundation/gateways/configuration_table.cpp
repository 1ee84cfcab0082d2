#include "foundation/gateways/configuration_table.h"

namespace qovrel {

std::vector<std::pair<std::string, std::string>> ConfigurationTable::keywordRows() {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Row& r : db_.query("SELECT kode, parsing FROM configuration WHERE level IN (0,1,10) ORDER BY id"))
        rows.emplace_back(r.text("kode"), r.text("parsing"));
    return rows;
}

std::optional<std::string> ConfigurationTable::parsing(const std::string& kode) {
    Result r = db_.query("SELECT parsing FROM configuration WHERE kode = ? ORDER BY id LIMIT 1", {kode});
    if (r.empty()) return std::nullopt;
    return r.front().text("parsing");
}

std::optional<std::string> ConfigurationTable::informasiUmum() {
    Result r = db_.query(
        "SELECT parsing FROM configuration WHERE kode = 'InformasiUmum' AND katakunci = 'Normal' "
        "ORDER BY id DESC LIMIT 1");
    if (r.empty()) return std::nullopt;
    return r.front().text("parsing");
}

} // namespace qovrel
