/*
 * Reads and updates rows of the terminal table through the shared Database: it lists a module's
 * terminals, checks whether a terminal is on, finds a terminal's module or a module's first
 * terminal, switches a terminal's status and reads its hide flag. Each method runs one
 * parameterized statement and keeps no state of its own.
 */
#include "foundation/gateways/terminal_table.h"

namespace qovrel {

std::vector<std::string> TerminalTable::terminalsOfModule(const std::string& modul) {
    std::vector<std::string> out;
    for (const Row& r : db_.query("SELECT terminal FROM terminal WHERE modul = ?", {modul}))
        out.push_back(r.text("terminal"));
    return out;
}

bool TerminalTable::isActive(const std::string& terminal) {
    // The status is compared as the text '1', so a row with any other status, or no row at all,
    // gives false.
    return !db_.query("SELECT terminal FROM terminal WHERE terminal = ? AND status = '1' LIMIT 1", {terminal}).empty();
}

// The server sorts on the terminal column, and LIMIT 1 keeps only the first value in that order.
std::optional<std::string> TerminalTable::lowestOfModule(const std::string& modul) {
    return db_.query("SELECT terminal FROM terminal WHERE modul = ? ORDER BY terminal ASC LIMIT 1", {modul})
        .optionalText("terminal");
}

std::optional<std::string> TerminalTable::modul(const std::string& terminal) {
    return db_.query("SELECT modul FROM terminal WHERE terminal = ? LIMIT 1", {terminal}).optionalText("modul");
}

std::uint64_t TerminalTable::setStatus(int terminal, const std::string& modul, int status) {
    // The status is bound as text through std::to_string, so 1 becomes '1', which is the value
    // isActive looks for.
    return db_.execute("UPDATE terminal SET status = ? WHERE terminal = ? AND modul = ?",
                       {std::to_string(status), terminal, modul});
}

std::optional<std::int64_t> TerminalTable::hide(int terminal) {
    Result r = db_.query("SELECT kode_kelompok, hide FROM terminal WHERE terminal = ? LIMIT 1", {terminal});
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    // A NULL hide reads as 0, so nullopt only ever means that the terminal has no row.
    return row.isNull("hide") ? 0 : row.integer("hide");
}

} // namespace qovrel
