#pragma once

#include "foundation/request_trace.h"

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>

#include <cstdint>
#include <memory>

namespace qovrel {

// The terminal's counters for --metrics. They count whether or not anything serves them (an
// atomic add each); the endpoint only reads them.
class TerminalMetrics {
public:
    TerminalMetrics();

    std::shared_ptr<prometheus::Registry> registry() const { return registry_; }

    // One text from the peer, read: counted by what it led to; the time from its arrival to its
    // job or reply goes to the histogram when it led to one.
    void requestRead(const RequestTrace& trace, double secondsSinceArrival);
    void replyDelivered() { delivered_.Increment(); }
    void replyFailed() { failed_.Increment(); }
    // Refreshed on the event loop: jobs waiting for this terminal and whether the database answered.
    void setJobsWaiting(std::int64_t jobs) { jobsWaiting_.Set(static_cast<double>(jobs)); }
    void setDatabase(bool up, std::uint64_t reconnects);
    void setLink(int state, bool up);

private:
    std::shared_ptr<prometheus::Registry> registry_;
    prometheus::Family<prometheus::Counter>& requests_;
    prometheus::Family<prometheus::Counter>& refused_;
    prometheus::Family<prometheus::Counter>& replies_;
    prometheus::Counter& delivered_;
    prometheus::Counter& failed_;
    prometheus::Gauge& jobsWaiting_;
    prometheus::Gauge& databaseUp_;
    prometheus::Counter& reconnects_;
    prometheus::Gauge& linkUp_;
    prometheus::Gauge& linkState_;
    prometheus::Histogram& toJobOrReply_;
    std::uint64_t reconnectsSeen_ = 0;
};

} // namespace qovrel
