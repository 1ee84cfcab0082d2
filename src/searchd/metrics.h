// The search server's counters for --metrics.
#pragma once

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>

#include <memory>
#include <string>

namespace searchd {

class SearchdMetrics {
public:
    SearchdMetrics();

    std::shared_ptr<prometheus::Registry> registry() const { return registry_; }

    // A link that stands, made directly between the peers or through the relay.
    void linked(bool relayed) { (relayed ? linksRelayed_ : linksDirect_).Increment(); }
    // A login, search, link or relay refused, or a connection turned away, by the link error code
    // it was refused with.
    void refused(int code);
    // A connection turned away before it could say anything (too many connections).
    void turnedAway() { refusals_.Add({{"reason", "too_many_connections"}}).Increment(); }
    void relayed(std::size_t bytes) { bytesRelayed_.Increment(static_cast<double>(bytes)); }
    // Taken on the event loop.
    void setOnline(int accounts, int relays);

    // The label of a refusal's link error code ("login", "peer_offline", ...).
    static std::string reasonOf(int code);

private:
    std::shared_ptr<prometheus::Registry> registry_;
    prometheus::Family<prometheus::Counter>& links_;
    prometheus::Counter& linksDirect_;
    prometheus::Counter& linksRelayed_;
    prometheus::Family<prometheus::Counter>& refusals_;
    prometheus::Counter& bytesRelayed_;
    prometheus::Gauge& online_;
    prometheus::Gauge& relays_;
};

} // namespace searchd
