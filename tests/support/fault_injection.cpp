/*
 * Builds the trigger SQL for FailingTrigger and renames tables for HiddenTable. Each constructor
 * changes the server at once, and each destructor undoes the change and swallows any error, so
 * cleanup cannot throw during stack unwinding.
 */
#include "support/fault_injection.h"

#include <cctype>

namespace qovrel::test {

namespace {

// Turns an event into a name part, e.g. "BEFORE INSERT" becomes "before_insert", giving
// "fault_transaksi_before_insert".
std::string eventWord(const std::string& event) {
    std::string out;
    for (char c : event) out += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

FailingTrigger::FailingTrigger(Database& db, const std::string& table, const std::string& event,
                               const std::string& when, int nativeCode, const std::string& sqlState, int times)
    : db_(db), name_("fault_" + table + "_" + eventWord(event)) {
    std::string condition = "(" + when + ")";
    std::string count;
    // The counter is a session variable of this connection; on other connections it is NULL,
    // IFNULL makes it 0 and no row fails there.
    if (times >= 0) {
        db_.executeDirect("SET @fault_left = " + std::to_string(times));
        condition += " AND IFNULL(@fault_left, 0) > 0";
        count = "SET @fault_left = @fault_left - 1; ";
    }
    // Same table and event give the same name, so a trigger left behind by an earlier run is
    // replaced rather than clashing.
    db_.executeDirect("DROP TRIGGER IF EXISTS " + name_);
    db_.executeDirect("CREATE TRIGGER " + name_ + " " + event + " ON `" + table + "` FOR EACH ROW BEGIN IF " +
                      condition + " THEN " + count + "SIGNAL SQLSTATE '" + sqlState +
                      "' SET MYSQL_ERRNO = " + std::to_string(nativeCode) +
                      ", MESSAGE_TEXT = 'injected fault'; END IF; END");
}

FailingTrigger::~FailingTrigger() {
    try {
        db_.executeDirect("DROP TRIGGER IF EXISTS " + name_);
    } catch (...) {
    }
}

HiddenTable::HiddenTable(Database& db, const std::string& table) : db_(db), table_(table) {
    db_.executeDirect("RENAME TABLE `" + table_ + "` TO `" + table_ + "_hidden`");
}

HiddenTable::~HiddenTable() {
    try {
        db_.executeDirect("RENAME TABLE `" + table_ + "_hidden` TO `" + table_ + "`");
    } catch (...) {
    }
}

} // namespace qovrel::test
