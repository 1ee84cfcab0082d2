#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace qovrel {

// Time as the program sees it. The bridge uses the system clock; tests use a fake one.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Milliseconds of a monotonic tick counter.
    virtual std::uint64_t tickMs() const = 0;
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    std::uint64_t tickMs() const override;
};

// Local date-time as "yyyy-mm-dd hh:mm:ss".
std::string formatDateTime(Clock::TimePoint t);
// Local date as "yyyy-mm-dd".
std::string formatDate(Clock::TimePoint t);
// Local time of day as "hh:mm".
std::string formatTimeOfDay(Clock::TimePoint t);

} // namespace qovrel
