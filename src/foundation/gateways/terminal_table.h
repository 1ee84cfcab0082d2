#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qovrel {

// SQL of the `terminal` table (the terminals of the family).
class TerminalTable {
public:
    explicit TerminalTable(Database& db) : db_(db) {}

    // Numbers (as text) of the terminals of a module, in the database's order.
    std::vector<std::string> terminalsOfModule(const std::string& modul);
    // True when the terminal is registered with status '1'.
    bool isActive(const std::string& terminal);

    // The lowest-numbered terminal of a module; nullopt when the module has none.
    std::optional<std::string> lowestOfModule(const std::string& modul);
    // `modul` of the terminal; nullopt when it is not registered.
    std::optional<std::string> modul(const std::string& terminal);

    // Sets `status` ('1' on, '0' off) of the terminal of the module; the number of rows changed.
    std::uint64_t setStatus(int terminal, const std::string& modul, int status);

    // `hide` of the terminal's row (0 for NULL); nullopt when the terminal has no row.
    std::optional<std::int64_t> hide(int terminal);

private:
    Database& db_;
};

} // namespace qovrel
