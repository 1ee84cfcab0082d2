#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// Date arithmetic done by the server (no table): days are counted the way the family's reports
// count them. Dates are "yyyy-mm-dd".
class CalendarQuery {
public:
    explicit CalendarQuery(Database& db) : db_(db) {}

    // The date `days` days before `date`; nullopt when the server has no such date.
    std::optional<std::string> daysBefore(const std::string& date, std::int64_t days);
    // The last day of the month before `date`'s.
    std::optional<std::string> lastDayOfPreviousMonth(const std::string& date);

private:
    Database& db_;
};

} // namespace qovrel
