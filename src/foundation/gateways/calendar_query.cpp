/*
 * Has the database server do date arithmetic with table-less SELECTs, and turns the single result
 * cell into an optional date string.
 */
#include "foundation/gateways/calendar_query.h"

namespace qovrel {

namespace {
std::optional<std::string> dateOf(const Result& r) {
    if (r.empty() || r.front().isNull("d")) return std::nullopt;
    return r.front().text("d");
}
} // namespace

std::optional<std::string> CalendarQuery::daysBefore(const std::string& date, std::int64_t days) {
    return dateOf(db_.query("SELECT DATE_SUB(CAST(? AS DATE), INTERVAL ? DAY) AS d",
                            {date, static_cast<long long>(days)}));
}

std::optional<std::string> CalendarQuery::lastDayOfPreviousMonth(const std::string& date) {
    // Subtracting the day of the month steps back to the previous month's end: for 2024-03-15 that
    // is 15 days, giving 2024-02-29.
    return dateOf(db_.query("SELECT DATE_SUB(CAST(? AS DATE), INTERVAL DAY(CAST(? AS DATE)) DAY) AS d", {date, date}));
}

} // namespace qovrel
