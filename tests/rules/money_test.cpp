/*
 * Tests the amount helpers and the deposit movements in money.h. wholeAmount parses text, rounds
 * halves to even and throws on text that is not a number or is too large, while leadingAmount
 * reads only a leading number. The width checks throw overflow_error where a narrower value would
 * wrap. moveDepositBy and moveDeposit change one reseller's locked balance and run a callback that
 * writes rows, and moveDeposits does the same for several resellers; in every case the balance and
 * the rows are either all written or all left untouched.
 */
#include "rules/money.h"
#include "rules/other_terminal.h"
#include "rules/records.h"
#include "foundation/db/transaction.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace qovrel::test {
namespace {

// Halves go to the even neighbour: 950.5 gives 950, 951.5 gives 952, -2.5 gives -2 and 0.5 gives
// 0. Anything past the half rounds away, so "2.51" gives 3. Blanks around the number, a leading
// '+', an exponent and a missing integer part are all accepted.
TEST(WholeAmount, RoundsHalvesToEvenAndRejectsWhatIsNotANumber) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    const Case numbers[] = {{"12", 12},     {" 7 ", 7},      {"-5", -5},      {"950.5", 950}, {"951.5", 952},
                            {"-2.5", -2},   {"2.51", 3},     {"2.4999", 2},   {"0.5", 0},     {"1.50", 2},
                            {"100.00", 100}, {"1.5e3", 1500}, {"+3", 3},       {".5", 0}};
    for (const Case& c : numbers) EXPECT_EQ(wholeAmount(c.text, "x"), c.value) << c.text;
    // Trailing letters, a second point, a lone sign or point and blank text all throw
    // invalid_argument, and twenty digits throw overflow_error.
    for (const char* bad : {"", "  ", "abc", "12abc", "1.2.3", "-", "."})
        EXPECT_THROW(wholeAmount(bad, "x"), std::invalid_argument) << bad;
    EXPECT_THROW(wholeAmount("99999999999999999999", "x"), std::overflow_error);

    // leadingAmount never throws here: it rounds the leading number the same way ("3.5 rupiah"
    // gives 4) and gives 0 when there is none.
    const Case leading[] = {{"12abc", 12}, {"", 0}, {"abc", 0}, {"2.5x", 2}, {"3.5 rupiah", 4}, {" -7", -7}};
    for (const Case& c : leading) EXPECT_EQ(leadingAmount(c.text), c.value) << c.text;
}

// Both limits are inclusive: 32767 and INT32_MIN fit, and one step past either throws. -30000 +
// 30000 gives 0, while 30000 + 30000 overflows 16 bits.
TEST(WholeAmount, WidthsOverflowInsteadOfWrapping) {
    EXPECT_EQ(toInt16(32767, "x"), 32767);
    EXPECT_THROW(toInt16(32768, "x"), std::overflow_error);
    EXPECT_THROW(toInt16(-32769, "x"), std::overflow_error);
    EXPECT_EQ(toInt32(-2147483648LL, "x"), INT32_MIN);
    EXPECT_THROW(toInt32(2147483648LL, "x"), std::overflow_error);
    EXPECT_THROW(add32(INT32_MAX, 1, "x"), std::overflow_error);
    EXPECT_THROW(sub32(INT32_MIN, 1, "x"), std::overflow_error);
    EXPECT_THROW(add16(30000, 30000, "x"), std::overflow_error);
    EXPECT_EQ(add16(-30000, 30000, "x"), 0);
}

class MoneyTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Both resellers start with a deposit of 1000.
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, status, level) VALUES "
            "('A', 'A', 1000, 1, 3), ('B', 'B', 1000, 1, 3);");
    }
    // scalar returns text, so the deposit is read back through leadingNumber.
    std::int64_t deposit(const std::string& reseller) {
        return leadingNumber(scalar("SELECT deposit FROM reseller WHERE kode_reseller = '" + reseller + "'"));
    }
    // Row-writing callback: one transaksi row carrying the movement's before and after balances.
    void ledger(Context& c, const DepositMove& m, const std::string& who) {
        SimpanTransaksi(c, "1-test", "-", "-", who, "-", m.before, m.after, 0, 0, c.rt.NomorTerminal, 1, "test");
    }
};

TEST_F(MoneyTest, OneMovementWritesTheBalanceAndItsRowsOrNothing) {
    // The callback sees before 1000 and after 700, and its row is committed together with the new
    // balance.
    DepositMove m = moveDepositBy(*ctx, "A", -300, [&](const DepositMove& mv) { ledger(*ctx, mv, "A"); });
    EXPECT_EQ(m.outcome, MoveOutcome::Done);
    EXPECT_EQ(m.before, 1000);
    EXPECT_EQ(m.after, 700);
    EXPECT_EQ(deposit("A"), 700);
    EXPECT_EQ(count("transaksi", "deposit_awal = 1000 AND deposit_akhir = 700"), 1u);

    // No reseller, a declining rule, a failing row and a balance beyond 32 bits all leave
    // deposit and ledger as they were.
    EXPECT_EQ(moveDepositBy(*ctx, "NOBODY", 5, {}).outcome, MoveOutcome::NoReseller);
    // The rule receives the locked balance. Returning nullopt declines the movement, and before
    // still reports the locked 700.
    const auto declined =
        moveDeposit(*ctx, "A", [](std::int32_t locked) -> std::optional<std::int64_t> {
            if (locked < 5000) return std::nullopt;
            return locked - 5000;
        }, {});
    EXPECT_EQ(declined.outcome, MoveOutcome::Declined);
    EXPECT_EQ(declined.before, 700);
    // The callback's exception passes out to the caller, and the -100 is not kept.
    EXPECT_THROW(moveDepositBy(*ctx, "A", -100, [](const DepositMove&) { throw std::runtime_error("row"); }),
                 std::runtime_error);
    // 700 + INT32_MAX exceeds 32 bits, so the call throws before anything is written.
    EXPECT_THROW(moveDepositBy(*ctx, "A", INT32_MAX, {}), std::overflow_error);
    EXPECT_EQ(deposit("A"), 700);
    EXPECT_EQ(count("transaksi"), 1u);
    // None of the failures leaves a transaction open on the connection.
    EXPECT_FALSE(db.inTransaction());
}

// Inside a caller's Transaction the movement does not commit. The scope ends without a commit,
// which rolls the change back to 1000.
TEST_F(MoneyTest, AMovementInsideTheCallersTransactionFollowsItsRollback) {
    {
        Transaction tx(db);
        EXPECT_TRUE(moveDepositBy(*ctx, "A", -100, {}));
        EXPECT_TRUE(db.inTransaction());
    } // rolled back
    EXPECT_EQ(deposit("A"), 1000);
}

TEST_F(MoneyTest, TransferMovesBothOrNeither) {
    // The rule returns false, and nothing is written, when either reseller was not found or the
    // sender is short of money.
    auto transfer = [](Context& c, const std::string& from, const std::string& to, int amount) {
        return moveDeposits(c, {from, to}, [&](LockedDeposits& d) {
            if (!d.has(from) || !d.has(to) || d.balance(from) < amount) return false;
            d.set(from, d.balance(from) - amount);
            d.set(to, d.balance(to) + amount);
            return true;
        });
    };
    EXPECT_TRUE(transfer(*ctx, "A", "B", 400));
    EXPECT_FALSE(transfer(*ctx, "A", "B", 700)); // only 600 left
    EXPECT_FALSE(transfer(*ctx, "A", "NOBODY", 1));
    EXPECT_EQ(deposit("A"), 600);
    EXPECT_EQ(deposit("B"), 1400);
    // The rule sets A to 0 and then throws, so the stored 600 stays.
    EXPECT_THROW(moveDeposits(*ctx, {"A", "B"},
                              [](LockedDeposits& d) {
                                  d.set("A", 0);
                                  throw std::runtime_error("journal");
                                  return true;
                              }),
                 std::runtime_error);
    EXPECT_EQ(deposit("A"), 600);

    // Opposite transfers from two terminals at once: no deadlock, no money made or lost.
    OtherTerminal other(home);
    constexpr int kEach = 40;
    // The balances never run short, so every transfer succeeds: A ends at 600 - 120 + 200 = 680
    // and B at 1400 + 120 - 200 = 1320.
    std::thread t1([&] {
        for (int i = 0; i < kEach; ++i) transfer(*ctx, "A", "B", 3);
    });
    std::thread t2([&] {
        for (int i = 0; i < kEach; ++i) transfer(other.ctx, "B", "A", 5);
    });
    t1.join();
    t2.join();
    EXPECT_EQ(deposit("A"), 600 - 3 * kEach + 5 * kEach);
    EXPECT_EQ(deposit("B"), 1400 + 3 * kEach - 5 * kEach);
}

} // namespace
} // namespace qovrel::test
