// The terminal's metrics endpoint and the gauges it reads.
#include "link/bridge.h"

#include "foundation/gateways/job_quenue_table.h"
#include "metrics/endpoint.h"

namespace qovrel {

bool Bridge::serveMetrics(const std::string& address, std::string* error) {
    metricsEndpoint_ = metrics::serve(address, metrics_.registry(), error);
    if (!metricsEndpoint_) return false;
    refreshMetrics();
    metricsRefresh_.start();
    return true;
}

int Bridge::metricsPort() const {
    return metricsEndpoint_ ? metricsEndpoint_->port() : 0;
}

void Bridge::refreshMetrics() {
    metrics_.setLink(linkState(), linkUp_);
    // Not while the reader waits inside a request: its transaction may be open on the connection.
    if (reading_ || db_.inTransaction()) return;
    bool up = false;
    if (connected_) {
        try {
            metrics_.setJobsWaiting(JobQuenueTable(db_).countFor(rt_.NomorTerminal));
            up = true;
        } catch (const std::exception&) {
        }
    }
    metrics_.setDatabase(up, db_.reconnects());
}

} // namespace qovrel
