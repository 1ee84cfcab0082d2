/*
 * Converts amount text into whole numbers with half-to-even rounding, narrows integers with
 * overflow checks, and runs database transactions with retries when the server gives them up.
 * runTransaction wraps runAgainOnConflict; a call made while a transaction is open simply joins
 * it. moveOne locks one reseller's deposit, applies a rule to the locked value, writes the result
 * and calls the row writer. moveDeposits locks several deposits in sorted order and hands the body
 * a LockedDeposits, whose set writes the table and its own map together.
 */
#include "rules/money.h"

#include "foundation/gateways/reseller_table.h"
#include "foundation/db/database_error.h"
#include "foundation/text.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>

namespace qovrel {

namespace {

// Accepts ASCII digits only.
bool digit(char c) { return c >= '0' && c <= '9'; }

// Rounds sign, whole digits and fraction digits to the nearest whole number, a half to the
// even neighbour. nullopt when the whole part does not fit 64 bits.
std::optional<std::int64_t> roundDecimal(bool negative, std::string_view whole, std::string_view fraction) {
    std::int64_t value = 0;
    for (char c : whole) {
        // Checks before multiplying, since value*10+d fits exactly when value ≤ (max−d)/10.
        if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (!fraction.empty()) {
        const char first = fraction.front();
        // Whether every fraction digit after the first is zero, so that an exact half can be told
        // apart.
        const bool restZero = fraction.find_first_not_of('0', 1) == std::string_view::npos;
        // For example, "2.5" gives 2, "3.5" gives 4 and "2.51" gives 3. A sign is applied
        // afterwards, so "-2.5" gives -2.
        const bool up = first > '5' || (first == '5' && (!restZero || value % 2 == 1));
        if (up) {
            if (value == std::numeric_limits<std::int64_t>::max()) return std::nullopt;
            ++value;
        }
    }
    return negative ? -value : value;
}

// Splits "[sign]digits[.digits]" at the start of `s`; returns how many characters it took
// (0 when there is no number there).
std::size_t scanDecimal(std::string_view s, bool& negative, std::string_view& whole, std::string_view& fraction) {
    // For example, "+12.50x" returns 6 with whole "12" and fraction "50". "5." and ".5" are
    // numbers, but a lone sign or a lone "." returns 0.
    std::size_t i = 0;
    negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    const std::size_t w = i;
    while (i < s.size() && digit(s[i])) ++i;
    whole = s.substr(w, i - w);
    fraction = {};
    if (i < s.size() && s[i] == '.') {
        const std::size_t f = ++i;
        while (i < s.size() && digit(s[i])) ++i;
        fraction = s.substr(f, i - f);
        if (whole.empty() && fraction.empty()) return 0;
    } else if (whole.empty()) {
        return 0;
    }
    return i;
}

std::string quoted(std::string_view what, std::string_view text) {
    return std::string(what) + " '" + std::string(text) + "'";
}

} // namespace

std::int64_t wholeAmount(std::string_view text, std::string_view what) {
    const std::string_view t = trimView(text);
    bool negative = false;
    std::string_view whole, fraction;
    const std::size_t used = scanDecimal(t, negative, whole, fraction);
    // The plain decimal path applies only when the scan consumed the whole trimmed text.
    if (used != 0 && used == t.size()) {
        if (auto v = roundDecimal(negative, whole, fraction)) return *v;
        throw std::overflow_error(quoted(what, text) + " is too large");
    }
    // Floating columns may come as "1.5e+06".
    if (!t.empty()) {
        const std::string s(t);
        char* end = nullptr;
        errno = 0;
        const double d = std::strtod(s.c_str(), &end);
        // strtod must consume everything, set no range error and give a finite value; otherwise
        // the text is not a number.
        if (end == s.c_str() + s.size() && errno == 0 && std::isfinite(d)) {
            const double r = std::nearbyint(d); // the default rounding mode: halves to even
            // ±9.2e18 lies inside the int64 range, so the cast below is defined.
            if (r < -9.2e18 || r > 9.2e18) throw std::overflow_error(quoted(what, text) + " is too large");
            return static_cast<std::int64_t>(r);
        }
    }
    throw std::invalid_argument(quoted(what, text) + " is not a number");
}

std::int64_t leadingAmount(std::string_view text) {
    const std::string_view t = trimView(text);
    bool negative = false;
    std::string_view whole, fraction;
    // For example, "12abc" gives 12 and "abc" gives 0.
    if (scanDecimal(t, negative, whole, fraction) == 0) return 0;
    if (auto v = roundDecimal(negative, whole, fraction)) return *v;
    // Too large a number saturates to the int64 limit of its sign instead of throwing.
    return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

std::int32_t amount32(std::string_view text, std::string_view what) { return toInt32(wholeAmount(text, what), what); }

std::int32_t toInt32(std::int64_t value, std::string_view what) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw std::overflow_error(std::string(what) + " " + std::to_string(value) + " does not fit 32 bits");
    return static_cast<std::int32_t>(value);
}

std::int16_t toInt16(std::int64_t value, std::string_view what) {
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw std::overflow_error(std::string(what) + " " + std::to_string(value) + " does not fit 16 bits");
    return static_cast<std::int16_t>(value);
}

std::int32_t add32(std::int32_t a, std::int32_t b, std::string_view what) {
    // The sum is done in 64 bits, so it cannot wrap; only the narrowing can fail.
    return toInt32(static_cast<std::int64_t>(a) + b, what);
}

std::int32_t sub32(std::int32_t a, std::int32_t b, std::string_view what) {
    return toInt32(static_cast<std::int64_t>(a) - b, what);
}

std::int16_t add16(std::int16_t a, std::int16_t b, std::string_view what) {
    return toInt16(static_cast<std::int64_t>(a) + b, what);
}

namespace {

// The stored deposit as a number; an empty (NULL) deposit counts as 0.
std::int32_t lockedBalance(const std::string& stored) {
    if (trimView(stored).empty()) return 0;
    return amount32(stored, "deposit");
}

} // namespace

std::chrono::milliseconds retryPause(int run) {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> spread(10, 40);
    // Run 2 waits 10 to 40 ms, run 3 waits 20 to 80 ms, run 4 waits 30 to 120 ms. Run 1 would wait
    // 0. The generator is seeded once per thread.
    return std::chrono::milliseconds(spread(random) * (run - 1));
}

bool runAgainOnConflict(Database& db, const std::string& what, int runs, const std::function<bool()>& attempt) {
    for (int run = 1;; ++run) {
        try {
            return attempt();
        } catch (const DatabaseError& e) {
            db.rollback();
            // Non-retryable errors and the last run's error fall through to the rethrow.
            if (e.retryable() && run < runs) {
                // run + 1 is the run about to start.
                std::this_thread::sleep_for(retryPause(run + 1));
                continue;
            }
            // The statement, native code and SQLSTATE are kept; only the message gains `what` and
            // the number of runs.
            throw DatabaseError(e.statement(), e.nativeCode(), e.sqlState(),
                                what + " gagal (" + std::to_string(run) + "x): " + e.what());
        } catch (...) {
            db.rollback();
            throw;
        }
    }
}

bool runTransaction(Context& ctx, const std::string& what, const std::function<bool()>& body) {
    Database& db = ctx.db;
    if (db.inTransaction()) return body(); // the outermost runTransaction owns begin, commit and retry
    return runAgainOnConflict(db, what, kTransactionRuns, [&] {
        db.begin();
        // A false body is a decision, not a conflict: it rolls back and returns false without
        // running again.
        if (!body()) {
            db.rollback();
            return false;
        }
        db.commit();
        return true;
    });
}

namespace {

DepositMove moveOne(Context& ctx, const std::string& kodeReseller, const DepositRule& rule, const DepositRows& rows,
                    const std::string& what) {
    DepositMove move;
    runTransaction(ctx, what, [&] {
        // Reset on every run, so a retry does not report the previous run's result.
        move = DepositMove{};
        ResellerTable reseller(ctx.db);
        const auto stored = reseller.depositForUpdate(kodeReseller);
        // The outcome stays at its default NoReseller.
        if (!stored) return false; // NoReseller; nothing was written
        // Both are set here, so a declined rule reports after == before.
        move.before = move.after = lockedBalance(*stored);
        const auto next = rule(move.before);
        if (!next) {
            move.outcome = MoveOutcome::Declined;
            return false;
        }
        // A new balance outside 32 bits throws inside the body, which rolls back. It is not a
        // DatabaseError, so it is not retried.
        move.after = toInt32(*next, "new deposit");
        reseller.setDeposit(kodeReseller, static_cast<std::int64_t>(move.after));
        move.outcome = MoveOutcome::Done;
        // The row writer runs in the same transaction and sees outcome Done with both balances
        // set.
        if (rows) rows(move);
        return true;
    });
    return move;
}

} // namespace

DepositMove moveDeposit(Context& ctx, const std::string& kodeReseller, const DepositRule& rule,
                        const DepositRows& rows) {
    return moveOne(ctx, kodeReseller, rule, rows, "deposit " + kodeReseller);
}

DepositMove moveDepositBy(Context& ctx, const std::string& kodeReseller, std::int64_t delta, const DepositRows& rows) {
    return moveOne(
        ctx, kodeReseller, [delta](std::int32_t locked) { return std::optional<std::int64_t>(locked + delta); }, rows,
        "deposit " + kodeReseller + " " + (delta >= 0 ? "+" : "") + std::to_string(delta));
}

// Only resellers whose rows were found during locking are in balances_.
bool LockedDeposits::has(const std::string& kodeReseller) const { return balances_.count(kodeReseller) != 0; }

std::int32_t LockedDeposits::balance(const std::string& kodeReseller) const {
    const auto it = balances_.find(kodeReseller);
    if (it == balances_.end()) throw std::out_of_range("reseller " + kodeReseller + " is not locked");
    return it->second;
}

void LockedDeposits::set(const std::string& kodeReseller, std::int64_t value) {
    const auto it = balances_.find(kodeReseller);
    // An unlocked reseller throws before anything is written.
    if (it == balances_.end()) throw std::out_of_range("reseller " + kodeReseller + " is not locked");
    const std::int32_t v = toInt32(value, "new deposit");
    // The row is written before the map is updated, so a later balance() returns the value just
    // written.
    ResellerTable(ctx_.db).setDeposit(kodeReseller, static_cast<std::int64_t>(v));
    it->second = v;
}

bool moveDeposits(Context& ctx, std::vector<std::string> kodeResellers,
                  const std::function<bool(LockedDeposits&)>& body) {
    // One global order for the locks: two movements over the same resellers wait, never deadlock.
    std::sort(kodeResellers.begin(), kodeResellers.end());
    // Each code is locked once, and once in the description.
    kodeResellers.erase(std::unique(kodeResellers.begin(), kodeResellers.end()), kodeResellers.end());
    std::string what = "deposit";
    for (const std::string& kode : kodeResellers) what += " " + kode;
    return runTransaction(ctx, what, [&] {
        // A fresh LockedDeposits on every run, so balances set in a rolled-back run do not carry
        // over.
        LockedDeposits locks(ctx);
        ResellerTable reseller(ctx.db);
        for (const std::string& kode : kodeResellers)
            if (const auto stored = reseller.depositForUpdate(kode)) locks.balances_[kode] = lockedBalance(*stored);
        return body(locks);
    });
}

} // namespace qovrel
