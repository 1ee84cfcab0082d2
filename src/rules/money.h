#pragma once

#include "foundation/context.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qovrel {

// Whole-rupiah arithmetic. Amounts are 32-bit signed, group rebates 16-bit signed; a value
// that does not fit is an error (std::overflow_error), never a wrapped number.

// The text as a whole number: a decimal is rounded to the nearest whole number, a half to the
// even neighbour. Throws std::invalid_argument when the whole text is not a number (NULL/empty
// included); `what` names the value in the message.
std::int64_t wholeAmount(std::string_view text, std::string_view what);
// The leading numeric part of the text, rounded the same way; 0 when there is none.
std::int64_t leadingAmount(std::string_view text);

// wholeAmount narrowed to 32 bits: the usual reading of a stored or typed amount.
std::int32_t amount32(std::string_view text, std::string_view what);

// Narrowing and sums that throw std::overflow_error naming `what` instead of wrapping.
std::int32_t toInt32(std::int64_t value, std::string_view what);
std::int16_t toInt16(std::int64_t value, std::string_view what);
std::int32_t add32(std::int32_t a, std::int32_t b, std::string_view what);
std::int32_t sub32(std::int32_t a, std::int32_t b, std::string_view what);
std::int16_t add16(std::int16_t a, std::int16_t b, std::string_view what);

// ---- Transactions run again under contention ---------------------------------------------
// The server may give a transaction up when it competes with another: a deadlock (1213), a
// lock-wait timeout (1205) or, on a cluster, a certification failure at commit (SQLSTATE 40001).
// runTransaction then rolls back and runs `body` again from its first statement, at most
// kTransactionRuns runs in all, with a short random pause between runs.
//
// `body` returns true to commit, false to roll back (a refusal decided inside, from locked rows).
// Because it may run more than once it must:
//   - send every statement through ctx.db (the one connection), and
//   - do nothing outside the transaction: no reply, log line, console line or link send, and no
//     outside state that it does not reset at its start. Collect what to say in variables
//     assigned inside body, and act on them after runTransaction returns.
// Called while the connection already runs a transaction, body joins it: nothing is begun,
// committed or retried here; the outermost runTransaction runs the whole again.
//
// Any failure rolls back and is passed on. A DatabaseError passed on has `what` (name the
// reseller and the amount) and the number of runs in front of the server's reason, so that the
// one log line of whoever catches it says whose money failed, how much and why.
// Returns whether it committed.
inline constexpr int kTransactionRuns = 4;
bool runTransaction(Context& ctx, const std::string& what, const std::function<bool()>& body);
// The pause before run `run` (2, 3, ...): a few tens of milliseconds, growing, at random so that
// two terminals that collided do not collide again in step.
std::chrono::milliseconds retryPause(int run);
// The retry loop of runTransaction and of the purchase: runs `attempt`; when the server gave the
// transaction up (DatabaseError::retryable) it rolls back, pauses and runs it again, at most
// `runs` runs in all. Any other failure rolls back and is passed on; a DatabaseError passed on
// carries `what` and the number of runs in front of the server's reason.
bool runAgainOnConflict(Database& db, const std::string& what, int runs, const std::function<bool()>& attempt);

// ---- Money movements ------------------------------------------------------------------
// Every change of a deposit runs here: one database transaction (runTransaction), the reseller
// row locked (SELECT ... FOR UPDATE), the new balance computed from the locked value, the deposit
// and the rows that go with it (ledger, journal) written, then committed. Another terminal
// changing the same deposit waits for the lock instead of overwriting this change. Called while
// the connection already runs a transaction, a movement joins it and the caller's commit counts.
// Rules and row writers run again when the transaction is retried: the runTransaction rules for
// `body` hold for them.
// An empty (NULL) stored deposit counts as 0. Rules and row writers must not yield to the
// event loop: a handler run meanwhile on the same connection would find the transaction open.

enum class MoveOutcome {
    Done,       // balance and rows written and committed
    NoReseller, // the reseller has no row: nothing written
    Declined,   // the rule declined: nothing written
};

struct DepositMove {
    MoveOutcome outcome = MoveOutcome::NoReseller;
    std::int32_t before = 0; // the balance as locked
    std::int32_t after = 0;  // the balance written (== before unless Done)
    explicit operator bool() const { return outcome == MoveOutcome::Done; }
};

// The new balance from the locked one; nullopt declines (nothing is written).
using DepositRule = std::function<std::optional<std::int64_t>(std::int32_t locked)>;
// Writes the rows that belong to the movement, through ctx (same connection, same transaction).
using DepositRows = std::function<void(const DepositMove& move)>;

// One reseller's deposit. Throws (after rolling back, and after the retries of runTransaction)
// on any database failure, on a stored deposit that is not a number, and on a new balance
// outside 32 bits.
DepositMove moveDeposit(Context& ctx, const std::string& kodeReseller, const DepositRule& rule,
                        const DepositRows& rows);
// The same with a fixed change (negative takes money out).
DepositMove moveDepositBy(Context& ctx, const std::string& kodeReseller, std::int64_t delta, const DepositRows& rows);

// Several deposits in one transaction (transfers between resellers). The rows are locked in
// code order so two movements over the same resellers never deadlock.
class LockedDeposits {
public:
    // True when the reseller has a row (and is therefore locked).
    bool has(const std::string& kodeReseller) const;
    // The locked balance (or the one set in this movement). Throws std::out_of_range when absent.
    std::int32_t balance(const std::string& kodeReseller) const;
    // Writes a new balance for a locked reseller. Throws on overflow or an absent reseller.
    void set(const std::string& kodeReseller, std::int64_t value);

private:
    friend bool moveDeposits(Context&, std::vector<std::string>, const std::function<bool(LockedDeposits&)>&);
    explicit LockedDeposits(Context& ctx) : ctx_(ctx) {}
    Context& ctx_;
    std::map<std::string, std::int32_t> balances_;
};

// Locks the resellers' rows and runs `body` inside the transaction (runTransaction: body may run
// again); commits when body returns true, rolls back when it returns false or throws (the
// exception is passed on). Returns whether it committed.
bool moveDeposits(Context& ctx, std::vector<std::string> kodeResellers,
                  const std::function<bool(LockedDeposits&)>& body);

} // namespace qovrel
