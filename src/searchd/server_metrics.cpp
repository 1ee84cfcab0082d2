// The search server's metrics endpoint and the gauges it reads.
#include "server.h"

#include "metrics/endpoint.h"

namespace searchd {

// Starts the HTTP endpoint for the registry, fills the gauges at once and then every second;
// UniqueConnection keeps a repeated call from connecting the timer twice.
bool SearchServer::serveMetrics(const std::string& address, std::string* error) {
    metricsEndpoint_ = qovrel::metrics::serve(address, metrics_.registry(), error);
    if (!metricsEndpoint_) return false;
    refreshMetrics();
    metricsRefresh_.setInterval(1000);
    connect(&metricsRefresh_, &QTimer::timeout, this, &SearchServer::refreshMetrics, Qt::UniqueConnection);
    metricsRefresh_.start();
    return true;
}

// 0 while no endpoint is running.
int SearchServer::metricsPort() const {
    return metricsEndpoint_ ? metricsEndpoint_->port() : 0;
}

void SearchServer::refreshMetrics() {
    metrics_.setOnline(onlineCount(), relayCount());
}

} // namespace searchd
