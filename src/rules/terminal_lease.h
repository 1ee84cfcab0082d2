#pragma once

#include "foundation/context.h"
#include "foundation/gateways/terminal_lease_table.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// One running process per terminal number. The process that starts a terminal takes its lease
// (a row of `terminal_lease` naming host and process), renews it while it runs and gives it back
// when it closes; a second copy of the terminal finds the lease held and does not start. A
// lease that is not renewed runs out after `seconds`, so a process that died without closing
// blocks the terminal for that long at most; on the same host a holder whose process is gone is
// replaced at once. The lease is an ordinary row that every claimant writes, so it holds on a
// single server and on a cluster where every node takes writes (where a named lock does not).
class TerminalLease {
public:
    using Holder = TerminalLeaseTable::Holder;
    static constexpr int kSeconds = 30;      // a lease not renewed for this long runs out
    static constexpr int kRenewSeconds = 10; // how often the holder renews it

    TerminalLease(Context& ctx, int terminal, std::string host, std::int64_t pid, int seconds = kSeconds);

    // Takes the terminal, or renews it when this process holds it already. nullopt when this
    // process holds it now; otherwise the holder. Throws DatabaseError when the database cannot say.
    std::optional<Holder> take();
    // Renews the lease (take again); false when another process holds it now. Throws DatabaseError.
    bool renew();
    // Gives the lease back (when held); failures are ignored: the lease then runs out.
    void release() noexcept;

    bool held() const { return held_; }
    const std::string& host() const { return host_; }

    // "host H, process P, since S": who holds a terminal, for the operator.
    static std::string describe(const Holder& holder);

private:
    Context& ctx_;
    const int terminal_;
    const std::string host_;
    const std::int64_t pid_;
    const int seconds_;
    const std::string token_;
    bool held_ = false;
};

} // namespace qovrel
