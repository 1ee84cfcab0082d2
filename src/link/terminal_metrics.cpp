/*
 * Keeps the terminal's Prometheus metrics in one registry and turns the program's events into
 * updates of them. The constructor registers every family and keeps references to the fixed
 * series, which the registry owns and registry_ keeps alive for this object's life. requestRead
 * bumps labelled counters and the latency histogram for each text. setDatabase turns a running
 * reconnect total into counter increments, and the other setters overwrite gauges.
 */
#include "link/terminal_metrics.h"

namespace qovrel {

namespace {

using prometheus::BuildCounter;
using prometheus::BuildGauge;
using prometheus::BuildHistogram;

} // namespace

// registry_ is declared first, so it exists before the later initializers register in it. The
// histogram's buckets run from 5 ms to 10 s, and slower answers land only in the +Inf bucket.
TerminalMetrics::TerminalMetrics()
    : registry_(std::make_shared<prometheus::Registry>()),
      requests_(BuildCounter()
                    .Name("qovrel_requests_total")
                    .Help("Texts from the peer read, by outcome (job_queued, refused, account_command, ignored)")
                    .Register(*registry_)),
      refused_(BuildCounter()
                   .Name("qovrel_requests_refused_total")
                   .Help("Requests refused, by the check that refused them")
                   .Register(*registry_)),
      replies_(BuildCounter()
                   .Name("qovrel_replies_total")
                   .Help("Jobs of this terminal sent over the link (delivered) or not taken by it (failed)")
                   .Register(*registry_)),
      delivered_(replies_.Add({{"result", "delivered"}})), failed_(replies_.Add({{"result", "failed"}})),
      jobsWaiting_(BuildGauge()
                       .Name("qovrel_jobs_waiting")
                       .Help("Jobs waiting in the queue for this terminal")
                       .Register(*registry_)
                       .Add({})),
      databaseUp_(BuildGauge()
                      .Name("qovrel_database_up")
                      .Help("1 when the database answered the last look at the queue")
                      .Register(*registry_)
                      .Add({})),
      reconnects_(BuildCounter()
                      .Name("qovrel_database_reconnects_total")
                      .Help("Times a lost database connection was opened again")
                      .Register(*registry_)
                      .Add({})),
      linkUp_(
          BuildGauge().Name("qovrel_link_up").Help("1 while the link to the peer stands").Register(*registry_).Add({})),
      linkState_(BuildGauge()
                     .Name("qovrel_link_state")
                     .Help("State of the link component (0 stopped ... 5 linked)")
                     .Register(*registry_)
                     .Add({})),
      toJobOrReply_(BuildHistogram()
                        .Name("qovrel_request_seconds")
                        .Help("Time from a text's arrival to its job or reply")
                        .Register(*registry_)
                        .Add({}, prometheus::Histogram::BucketBoundaries{0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1,
                                                                         2.5, 5, 10})) {
    // Every outcome is there from the start, at zero, so that rates work from the first scrape.
    for (const char* outcome : {"job_queued", "refused", "account_command", "ignored"})
        requests_.Add({{"outcome", outcome}});
}

void TerminalMetrics::requestRead(const RequestTrace& trace, double secondsSinceArrival) {
    const Outcome o = outcomeOf(trace);
    // Add returns the series already made for a label set, so each call increments the same
    // counter for a given outcome or reason.
    requests_.Add({{"outcome", o.outcome}}).Increment();
    if (!o.reason.empty()) refused_.Add({{"reason", o.reason}}).Increment();
    // Texts that queued neither a job nor a reply leave the histogram untouched.
    if (trace.jobsQueued > 0 || trace.repliesQueued > 0) toJobOrReply_.Observe(secondsSinceArrival);
}

void TerminalMetrics::setDatabase(bool up, std::uint64_t reconnects) {
    databaseUp_.Set(up ? 1 : 0);
    // Only the growth since the last call is added: seen 3, given 5, adds 2. A smaller total adds
    // nothing and becomes the new baseline, so the counter never goes down.
    if (reconnects > reconnectsSeen_) reconnects_.Increment(static_cast<double>(reconnects - reconnectsSeen_));
    reconnectsSeen_ = reconnects;
}

void TerminalMetrics::setLink(int state, bool up) {
    linkState_.Set(state);
    linkUp_.Set(up ? 1 : 0);
}

} // namespace qovrel
