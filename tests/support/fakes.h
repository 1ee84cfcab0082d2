#pragma once

#include "foundation/env/clock.h"
#include "foundation/env/console.h"
#include "foundation/env/event_pump.h"
#include "foundation/env/monitor.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace qovrel::test {

// A clock that only moves when told to. Starts at a fixed local date-time.
class FakeClock final : public Clock {
public:
    FakeClock();
    TimePoint now() const override { return now_; }
    std::uint64_t tickMs() const override { return tick_; }
    void advance(std::chrono::milliseconds d) {
        now_ += d;
        tick_ += static_cast<std::uint64_t>(d.count());
    }
    // Sets the local date-time "yyyy-mm-dd hh:mm:ss".
    void set(const std::string& localDateTime);

private:
    TimePoint now_;
    std::uint64_t tick_ = 1'000'000;
};

// Each yield moves the fake clock on, so waiting loops end at once in tests.
class FakePump final : public EventPump {
public:
    explicit FakePump(FakeClock& clock, std::chrono::milliseconds step = std::chrono::milliseconds(100))
        : clock_(clock), step_(step) {}
    void yield() override {
        ++yields;
        clock_.advance(step_);
    }
    int yields = 0;

private:
    FakeClock& clock_;
    std::chrono::milliseconds step_;
};

class RecordingConsole final : public Console {
public:
    void SendBox(const std::string& label, const std::string& text) override { lines.emplace_back(label, text); }
    bool contains(const std::string& part) const;
    std::vector<std::pair<std::string, std::string>> lines;
};

class RecordingMonitor final : public Monitor {
public:
    void KirimData(const std::string& text) override { datagrams.push_back(text); }
    std::vector<std::string> datagrams;
};

} // namespace qovrel::test
