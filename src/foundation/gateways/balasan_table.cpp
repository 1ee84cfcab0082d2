/*
 * Reads customer-service rows (jenis 'CS') of the balasan table as lists of one text column, each
 * list in ascending id order.
 */
#include "foundation/gateways/balasan_table.h"

namespace qovrel {

namespace {
// Collects one named column of every row in result order; an empty result gives an empty vector.
std::vector<std::string> column(const Result& r, const char* name) {
    std::vector<std::string> out;
    for (const Row& row : r) out.push_back(row.text(name));
    return out;
}
} // namespace

std::vector<std::string> BalasanTable::csKeywords() {
    return column(db_.query("SELECT katakunci FROM balasan WHERE jenis = 'CS' ORDER BY id ASC"), "katakunci");
}

std::vector<std::string> BalasanTable::csAnswers(const std::string& katakunci) {
    return column(
        db_.query("SELECT balasan FROM balasan WHERE jenis = 'CS' AND katakunci = ? ORDER BY id ASC", {katakunci}),
        "balasan");
}

} // namespace qovrel
