#pragma once

#include <cstdint>
#include <string>

namespace qovrel {

// A console notice that would repeat on every retry ("SEARCH: Peer is offline" every 5 s while
// the peer stays away): it is said once, then again at most once per interval while the same
// text keeps coming. Another text is said at once; reset() forgets the last one (the condition
// is over).
class RepeatedNotice {
public:
    explicit RepeatedNotice(std::int64_t intervalMs = 60000) : intervalMs_(intervalMs) {}

    // True when `text`, arriving at `nowMs` (any monotonic milliseconds), is to be said.
    bool due(const std::string& text, std::int64_t nowMs) {
        if (said_ && text == last_ && nowMs - saidAt_ < intervalMs_) return false;
        said_ = true;
        last_ = text;
        saidAt_ = nowMs;
        return true;
    }
    void reset() { said_ = false; }

private:
    std::int64_t intervalMs_;
    bool said_ = false;
    std::string last_;
    std::int64_t saidAt_ = 0;
};

} // namespace qovrel
