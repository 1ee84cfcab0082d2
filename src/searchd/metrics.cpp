/*
 * Holds the search server's Prometheus registry with its counters and gauges. Link counts use two
 * children made up front, direct and relayed. Refusals get one child per reason, made by refused
 * on first use. Relayed bytes and the two gauges are single unlabelled series.
 */
#include "metrics.h"

#include "p2p/devp2p.h"

namespace searchd {

using prometheus::BuildCounter;
using prometheus::BuildGauge;

SearchdMetrics::SearchdMetrics()
    : registry_(std::make_shared<prometheus::Registry>()),
      links_(BuildCounter()
                 .Name("qovrel_searchd_links_total")
                 .Help("Links made between peers, direct or through the relay")
                 .Register(*registry_)),
      linksDirect_(links_.Add({{"type", "direct"}})), linksRelayed_(links_.Add({{"type", "relayed"}})),
      refusals_(BuildCounter()
                    .Name("qovrel_searchd_refusals_total")
                    .Help("Logins, searches, links and connections refused, by reason")
                    .Register(*registry_)),
      bytesRelayed_(BuildCounter()
                        .Name("qovrel_searchd_relayed_bytes_total")
                        .Help("Bytes of frames passed through the relay")
                        .Register(*registry_)
                        .Add({})),
      online_(
          BuildGauge().Name("qovrel_searchd_accounts_online").Help("Accounts logged in").Register(*registry_).Add({})),
      relays_(BuildGauge()
                  .Name("qovrel_searchd_relays_active")
                  .Help("Relayed links standing")
                  .Register(*registry_)
                  .Add({})) {}

// Codes not listed map to "other", so the reason label takes at most eleven values.
std::string SearchdMetrics::reasonOf(int code) {
    switch (code) {
    case p2p::ErrLogin: return "login";
    case p2p::ErrLoginThrottled: return "login_throttled";
    case p2p::ErrPeerNotFound: return "peer_not_found";
    case p2p::ErrPeerOffline: return "peer_offline";
    case p2p::ErrLinkBusy: return "link_busy";
    case p2p::ErrNotLinked: return "not_linked";
    case p2p::ErrProtocol: return "protocol";
    case p2p::ErrVersion: return "version";
    case p2p::ErrNotAuthorized: return "not_authorized";
    case p2p::ErrInvalidArgument: return "invalid_argument";
    default: return "other";
    }
}

// Add with an existing label set returns that series, so repeated refusals for one reason
// increment the same counter.
void SearchdMetrics::refused(int code) {
    refusals_.Add({{"reason", reasonOf(code)}}).Increment();
}

// These set absolute values, so callers pass current totals, not changes.
void SearchdMetrics::setOnline(int accounts, int relays) {
    online_.Set(accounts);
    relays_.Set(relays);
}

} // namespace searchd
