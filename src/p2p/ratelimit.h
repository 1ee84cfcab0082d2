// A token bucket: `rate` events per second on average, up to `burst` at once.
#pragma once

#include <QtGlobal>
#include <algorithm>

namespace p2p {

class RateBucket {
public:
    RateBucket() = default;  // no limit
    RateBucket(double rate, double burst) : rate_(rate), burst_(burst), tokens_(burst) {}
    // True when one more event fits at time nowMs (a monotonic clock).
    bool take(qint64 nowMs) {
        if (rate_ <= 0) return true;  // no limit
        if (last_ >= 0) tokens_ = std::min(burst_, tokens_ + double(nowMs - last_) * rate_ / 1000.0);
        last_ = nowMs;
        if (tokens_ < 1) return false;
        tokens_ -= 1;
        return true;
    }

private:
    double rate_ = 0, burst_ = 0, tokens_ = 0;
    qint64 last_ = -1;
};

}  // namespace p2p
