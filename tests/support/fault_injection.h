#pragma once

#include "foundation/db/database.h"

#include <string>

namespace qovrel::test {

// Server-side faults for tests, undone when the object goes. The scratch database outlives one
// test, so every fault is removed again even when the test fails.

// A trigger that makes the server refuse a row change with the given native error and SQLSTATE
// (1213/40001 is a deadlock, 1205/HY000 a lock-wait timeout, 1644/45000 a plain error).
// `event` is e.g. "BEFORE INSERT"; `when` an SQL condition over NEW/OLD ("1" = every row).
// With `times` >= 0 only that many rows fail on the connection `db` (counted in a session
// variable of that connection); -1 fails every row from every connection.
class FailingTrigger {
public:
    FailingTrigger(Database& db, const std::string& table, const std::string& event, const std::string& when,
                   int nativeCode, const std::string& sqlState, int times = -1);
    ~FailingTrigger();
    FailingTrigger(const FailingTrigger&) = delete;
    FailingTrigger& operator=(const FailingTrigger&) = delete;

private:
    Database& db_;
    std::string name_;
};

// A table renamed out of the way, so every statement on it fails (1146); renamed back at the end.
class HiddenTable {
public:
    HiddenTable(Database& db, const std::string& table);
    ~HiddenTable();
    HiddenTable(const HiddenTable&) = delete;
    HiddenTable& operator=(const HiddenTable&) = delete;

private:
    Database& db_;
    std::string table_;
};

} // namespace qovrel::test
