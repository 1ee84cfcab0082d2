/*
 * Supplies the system clock's monotonic tick and formats wall-clock times as local time, with
 * every formatter taking its calendar fields from localParts.
 */
#include "foundation/env/clock.h"

#include <ctime>

#include <fmt/format.h>

namespace qovrel {

std::uint64_t SystemClock::tickMs() const {
    using namespace std::chrono;
    // The steady clock's epoch is unspecified, so only differences between ticks mean anything.
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
std::tm localParts(Clock::TimePoint t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm parts{};
    // The reentrant form writes into the caller's struct rather than a shared static one.
    localtime_r(&secs, &parts);
    return parts;
}
} // namespace

std::string formatDateTime(Clock::TimePoint t) {
    const std::tm p = localParts(t);
    // tm_year counts from 1900 and tm_mon from 0, hence the added offsets.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday, p.tm_hour,
                       p.tm_min, p.tm_sec);
}

std::string formatDate(Clock::TimePoint t) {
    const std::tm p = localParts(t);
    return fmt::format("{:04}-{:02}-{:02}", p.tm_year + 1900, p.tm_mon + 1, p.tm_mday);
}

std::string formatTimeOfDay(Clock::TimePoint t) {
    const std::tm p = localParts(t);
    return fmt::format("{:02}:{:02}", p.tm_hour, p.tm_min);
}

} // namespace qovrel
