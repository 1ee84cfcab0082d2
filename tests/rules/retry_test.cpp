/*
 * Checks how ledger transactions are run again when the server gives them up. A trigger fault
 * makes the first runs of a fee, a deposit move or a bare runTransaction body fail with a chosen
 * native code and SQLSTATE. The tests then read the deposit, the transaksi rows, the terminal log
 * and whether a transaction is still open. Each FailingTrigger fails as many runs as its last
 * argument says, or every run when that argument is left out. That count decides whether the
 * allowed runs, kTransactionRuns, are enough or used up.
 */
#include "foundation/db/database_error.h"
#include "foundation/db/transaction.h"
#include "rules/deposit.h"
#include "rules/money.h"
#include "support/fault_injection.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

// Fees and movements while the server gives transactions up (deadlock, lock-wait timeout,
// cluster certification failure), raised by a trigger on the ledger row so that the error
// reaches the code exactly as the server's own would.
class RetryTest : public DbTest {
protected:
    // Reseller R starts at 100, and the UserTidakDikenal row holds the fee of 25 that Biaya
    // charges, so a fee taken once leaves 75.
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, status, level) VALUES "
            "('R', 'R', 100, 1, 3);");
        sql("INSERT INTO configuration (kode, parsing, biaya) VALUES ('UserTidakDikenal', 'x', 25);");
    }
    // leadingNumber turns the text of the scalar into the number the tests compare.
    std::int64_t deposit() { return leadingNumber(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R'")); }
    // Only lines written for Terminal #5 are read; a fee that finally succeeds must leave none.
    std::vector<std::string> log() { return logLines("Terminal #5"); }
};

TEST_F(RetryTest, AFeeTheServerGivesUpIsRunAgainAndChargedOnce) {
    struct Case {
        int native;
        const char* state;
    };
    // Each pair is a native code with its SQLSTATE, all of the contention kinds named above, so
    // each must be retried.
    for (const Case& c : {Case{1213, "40001"}, Case{1205, "HY000"}, Case{1180, "40001"}}) {
        SCOPED_TRACE(c.native);
        // The deposit and the ledger are reset per case, since each case charges the same reseller
        // again.
        sql("UPDATE reseller SET deposit = 100;");
        sql("DELETE FROM transaksi;");
        // Failing kTransactionRuns - 1 runs leaves exactly the last allowed run to succeed: 100 -
        // 25 = 75, with one row whose before and after balances are 100 and 75.
        FailingTrigger fault(db, "transaksi", "BEFORE INSERT", "1", c.native, c.state, kTransactionRuns - 1);
        Biaya(*ctx, "R", "UserTidakDikenal");
        EXPECT_EQ(deposit(), 75);
        EXPECT_EQ(count("transaksi", "deposit_awal = 100 AND deposit_akhir = 75"), 1u);
    }
    EXPECT_TRUE(log().empty());
}

TEST_F(RetryTest, AFeeThatKeepsFailingChargesNothingAndSaysSoOnce) {
    // Nothing is reset between the two codes, so the totals below cover both failed fees.
    for (const int native : {1213, 1644}) {
        SCOPED_TRACE(native);
        // Without a failure count the trigger fails every run; 1644 with SQLSTATE 45000 is the
        // code that is not retried.
        FailingTrigger fault(db, "transaksi", "BEFORE INSERT", "1", native, native == 1213 ? "40001" : "45000");
        Biaya(*ctx, "R", "UserTidakDikenal");
    }
    EXPECT_EQ(deposit(), 100);
    EXPECT_EQ(count("transaksi"), 0u);
    const auto lines = log();
    // One line for each failed fee, naming the fee and carrying the server's message.
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("UserTidakDikenal R 25"), std::string::npos) << line;
        EXPECT_NE(line.find("injected fault"), std::string::npos) << line;
    }
    EXPECT_NE(lines[0].find("(4x)"), std::string::npos) << lines[0]; // tried as often as allowed
    EXPECT_NE(lines[1].find("(1x)"), std::string::npos) << lines[1]; // not a contention error: tried once
    // The failed runs must leave no transaction open on the connection.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(RetryTest, ATransactionRunsAgainFromItsFirstStatement) {
    // Two failing runs and then a clean one, so the body runs three times.
    FailingTrigger fault(db, "transaksi", "BEFORE INSERT", "1", 1213, "40001", 2);
    int runs = 0;
    const bool committed = runTransaction(*ctx, "test R 5", [&] {
        ++runs;
        // The update comes before the failing insert, so each failed run has already taken 5,
        // which its rollback must undo; only the third run's 100 - 5 = 95 stays.
        db.execute("UPDATE reseller SET deposit = deposit - 5 WHERE kode_reseller = 'R'");
        db.execute("INSERT INTO transaksi (kode_transaksi, kode_reseller) VALUES ('t', 'R')");
        return true;
    });
    EXPECT_TRUE(committed);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(deposit(), 95); // the updates of the failed runs were rolled back
    EXPECT_EQ(count("transaksi"), 1u);

    // A body that declines rolls back what it wrote.
    EXPECT_FALSE(runTransaction(*ctx, "test", [&] {
        // Returning false commits nothing: the deposit stays 95 rather than 0.
        db.execute("UPDATE reseller SET deposit = 0 WHERE kode_reseller = 'R'");
        return false;
    }));
    EXPECT_EQ(deposit(), 95);
}

TEST_F(RetryTest, TheLastFailureNamesWhatFailedAndNothingStaysOpen) {
    // 1205 is retryable but fails every run, so moveDepositBy uses up its runs and throws.
    FailingTrigger fault(db, "transaksi", "BEFORE INSERT", "1", 1205, "HY000");
    int runs = 0;
    try {
        moveDepositBy(*ctx, "R", -40, [&](const DepositMove&) {
            ++runs;
            db.execute("INSERT INTO transaksi (kode_transaksi, kode_reseller) VALUES ('t', 'R')");
        });
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.nativeCode(), 1205);
        EXPECT_TRUE(e.retryable());
        // The message carries the move's reseller and amount, so the last failure can be traced to
        // it.
        EXPECT_NE(std::string(e.what()).find("deposit R -40"), std::string::npos) << e.what();
    }
    EXPECT_EQ(runs, kTransactionRuns);
    EXPECT_EQ(deposit(), 100);
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(RetryTest, InsideTheCallersTransactionTheCallerRetries) {
    // Fails only the first run; whether a second run happens depends on who owns the transaction.
    FailingTrigger fault(db, "transaksi", "BEFORE INSERT", "1", 1213, "40001", 1);
    int inner = 0;
    {
        // With a Transaction already open, runTransaction runs the body once and lets the error
        // through, leaving the retry to the caller.
        Transaction tx(db);
        EXPECT_THROW(runTransaction(*ctx, "inner", [&] {
                         ++inner;
                         db.execute("INSERT INTO transaksi (kode_transaksi, kode_reseller) VALUES ('t', 'R')");
                         return true;
                     }),
                     DatabaseError);
        EXPECT_TRUE(db.inTransaction()); // the caller's to end
    }
    EXPECT_EQ(inner, 1);
    // Nested in an outer runTransaction, the whole runs again.
    int outer = 0;
    // A fresh one-time failure for the nested case.
    FailingTrigger again(db, "transaksi", "BEFORE INSERT", "1", 1213, "40001", 1);
    EXPECT_TRUE(runTransaction(*ctx, "outer", [&] {
        ++outer;
        // The nested moveDepositBy does not retry on its own, so its failure ends the whole outer
        // run; the second outer run moves 100 - 10 = 90 and writes one row.
        return moveDepositBy(*ctx, "R", -10, [&](const DepositMove&) {
                   db.execute("INSERT INTO transaksi (kode_transaksi, kode_reseller) VALUES ('t', 'R')");
               }).outcome == MoveOutcome::Done;
    }));
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(deposit(), 90);
    EXPECT_EQ(count("transaksi"), 1u);
}

} // namespace
} // namespace qovrel::test
