#pragma once

#include "foundation/context.h"

#include <functional>
#include <string>

namespace qovrel {

// One reseller's purchase, from its duplicate and credit checks to its job and inbox row, is one
// transaction, serialised across terminals. The checks only read, so two terminals could both
// pass them before either queues its job; the transaction therefore first writes a row that every
// purchase writes: the running-number row. On one server the second purchase waits there for the
// first to commit and then reads its job. On a cluster, where every node takes writes and row
// locks do not reach the other nodes, the second purchase either sees the first one's job or
// fails at commit (certification) and is run again, checks included.

// Begins the purchase's transaction (unless one is open) and writes the running-number row. Call
// it before the first check whose answer decides the write. The reads that follow see every
// purchase committed before it.
void holdPurchaseGuard(Context& ctx);

// Runs one purchase request and commits the transaction it opened with holdPurchaseGuard (its
// job and inbox row, or the reply of the check that refused it). When the server gives the
// transaction up (deadlock, lock-wait timeout, certification failure) the whole request runs
// again, up to kPurchaseRuns times, after a short random pause, so `request` must start from
// nothing each time. Any failure rolls back and is passed on; a DatabaseError passed on carries
// `what` and the number of runs.
void runPurchase(Context& ctx, const std::string& what, const std::function<void()>& request);
// More runs than a deposit movement gets: on a cluster every two purchases at the same moment on
// two nodes conflict on the running-number row, so a busy cluster fails more of them at commit.
inline constexpr int kPurchaseRuns = 8;

} // namespace qovrel
