/*
 * Keeps one running process per terminal through a lease row. take claims or renews the lease
 * inside a transaction and reports who holds it, renew is take read as a bool, and release gives
 * it back. The random token made at construction tells this object's claims apart from any
 * other's, so two processes with the same host and pid still differ.
 */
#include "rules/terminal_lease.h"

#include "foundation/db/database_error.h"
#include "foundation/db/transaction.h"

#include <cerrno>
#include <random>
#include <signal.h>

namespace qovrel {

namespace {

std::string randomToken() {
    std::random_device device;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i) token += kHex[device() % 16];
    return token;
}

// A process of this host that no longer exists (a holder that died without closing).
bool processGone(std::int64_t pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

} // namespace

TerminalLease::TerminalLease(Context& ctx, int terminal, std::string host, std::int64_t pid, int seconds)
    : ctx_(ctx), terminal_(terminal), host_(std::move(host)), pid_(pid), seconds_(seconds), token_(randomToken()) {}

std::optional<TerminalLease::Holder> TerminalLease::take() {
    TerminalLeaseTable table(ctx_.db);
    for (int run = 1;; ++run) {
        try {
            Transaction tx(ctx_.db);
            table.claim(terminal_, host_, pid_, token_, seconds_, "");
            auto holder = table.holderForUpdate(terminal_);
            // A stale holder is replaced at once only on this host, where kill with signal 0 can
            // tell whether its process is gone. A holder on another host is left to run out.
            if (holder && holder->token != token_ && holder->host == host_ && processGone(holder->pid)) {
                table.claim(terminal_, host_, pid_, token_, seconds_, holder->token);
                holder = table.holderForUpdate(terminal_);
            }
            tx.commit();
            // held_ follows the committed result, so a lease lost to another process turns it
            // false on the next renew.
            held_ = holder && holder->token == token_;
            if (held_) return std::nullopt;
            if (!holder) throw DatabaseError("terminal_lease", 0, "", "the lease row was not written");
            return holder;
        } catch (const DatabaseError& e) {
            // Two claims of one terminal on two nodes of a cluster: the later one fails at commit
            // and, run again, finds the first one's lease.
            const bool conflict = e.nativeCode() == 1213 || e.nativeCode() == 1205 || e.sqlState() == "40001";
            // At most four runs are made. Any other database error, or a conflict on the fourth
            // run, reaches the caller.
            if (!conflict || run >= 4) throw;
        }
    }
}

bool TerminalLease::renew() { return !take(); }

void TerminalLease::release() noexcept {
    if (!held_) return;
    // held_ is cleared before the call, so a failed release is not tried again and the row then
    // runs out after seconds_.
    held_ = false;
    try {
        TerminalLeaseTable(ctx_.db).release(terminal_, token_);
    } catch (const std::exception&) {
    }
}

std::string TerminalLease::describe(const Holder& holder) {
    return "host " + holder.host + ", process " + std::to_string(holder.pid) + ", since " + holder.since;
}

} // namespace qovrel
