/*
 * Parses the fake clock's date-time text and searches the recording console's lines.
 */
#include "support/fakes.h"

#include <ctime>
#include <stdexcept>

namespace qovrel::test {

FakeClock::FakeClock() { set("2026-12-13 10:00:00"); }

void FakeClock::set(const std::string& localDateTime) {
    std::tm parts{};
    if (!strptime(localDateTime.c_str(), "%Y-%m-%d %H:%M:%S", &parts)) throw std::invalid_argument(localDateTime);
    // -1 lets mktime work out daylight saving for that local time.
    parts.tm_isdst = -1;
    now_ = std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

bool RecordingConsole::contains(const std::string& part) const {
    // Joined as "label: text", so one search can span the label and the text.
    for (const auto& [label, text] : lines)
        if ((label + ": " + text).find(part) != std::string::npos) return true;
    return false;
}

} // namespace qovrel::test
