/*
 * Exercises the Database wrapper against the scratch server: bound parameters, reading columns by
 * name, affected-row counts, the scoped Transaction, error details, and reconnecting after the
 * session or the database goes away. SetUp seeds two resellers, R1 with deposit 1000 and R10 with
 * 2000, so counts and sums have known values. Several tests open extra connections through
 * ScratchDatabase, to hold a row lock, to kill a session, or to create a database the other
 * connection lacked.
 */
#include "foundation/db/transaction.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

class DatabaseTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status) VALUES "
            "('R1', 'Satu', 1000, '1234', 1), ('R10', 'Sepuluh', 2000, '5678', 1);");
    }
};

TEST_F(DatabaseTest, CountsAreExactAndMissingRowsAreNoError) {
    EXPECT_EQ(db.query("SELECT * FROM reseller").size(), 2u);
    EXPECT_TRUE(db.query("SELECT * FROM reseller WHERE kode_reseller = ?", {"R2"}).empty());
    // "R%" matches both R1 and R10, so execute reports 2 changed rows; when no row matches it
    // reports 0, with no error.
    EXPECT_EQ(db.execute("UPDATE reseller SET status = 0 WHERE kode_reseller LIKE ?", {"R%"}), 2u);
    EXPECT_EQ(db.execute("UPDATE reseller SET status = 0 WHERE kode_reseller = ?", {"none"}), 0u);
}

TEST_F(DatabaseTest, ReadsByColumnNameWithNullAndNumbers) {
    sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit) VALUES ('RN', 'N', -5);");
    // The column comes back NULL. text turns NULL into an empty string, column names match without
    // regard to case, and an unknown name throws std::out_of_range.
    Result r = db.query("SELECT NULL AS nama_reseller, deposit FROM reseller WHERE kode_reseller = ?", {"RN"});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r.front().isNull("nama_reseller"));
    EXPECT_EQ(r.front().text("NAMA_RESELLER"), "");
    EXPECT_EQ(r.front().integer("deposit"), -5);
    EXPECT_THROW(r.front().text("nope"), std::out_of_range);
}

TEST_F(DatabaseTest, ValuesCarryingSqlChangeNothingAndFindNothing) {
    // Each value is bound, not spliced into the text, so quotes, comment marks, LIKE wildcards and
    // a backslash are compared literally and match no code. The sum stays 1000 + 2000 = 3000.
    const char* hostile[] = {"' OR '1'='1", "R1' --", "%", "R1'; DELETE FROM reseller; --", "\\", "R_"};
    for (const char* code : hostile) {
        EXPECT_TRUE(db.query("SELECT * FROM reseller WHERE kode_reseller = ?", {code}).empty()) << code;
        EXPECT_EQ(db.execute("UPDATE reseller SET deposit = 0 WHERE kode_reseller = ?", {code}), 0u) << code;
    }
    EXPECT_EQ(scalar("SELECT SUM(deposit) FROM reseller"), "3000");
}

TEST_F(DatabaseTest, TextRoundTripsExactly) {
    // Quotes, a backslash, LIKE wildcards, non-ASCII characters and a 3000-character text must
    // each come back byte for byte.
    const std::string texts[] = {"Saldo 'kurang' \"ya\" \\ % _ ;", "Pembayaran Rp.5.000 ✓ — terima kasih", std::string(3000, 'x')};
    for (const auto& t : texts) {
        db.execute("INSERT INTO inbox (pesan) VALUES (?)", {t});
        // lastInsertId gives the id the insert just generated on this same connection.
        EXPECT_EQ(db.query("SELECT pesan FROM inbox WHERE id = ?", {db.lastInsertId()}).front().text("pesan"), t);
    }
}

TEST_F(DatabaseTest, ReusedStatementTakesEachCallsValuesWhateverTheirKindAndLength) {
    // The same statement (and so the same bound buffers) for every call.
    const char* echo = "SELECT ? AS v, ? AS w";
    struct Case {
        Param value;
        const char* expected; // nullptr: NULL
    };
    const std::string longText(5000, 'a');
    // Long text, short text, NULL, integers and the empty string take turns, so each call must
    // rebind its own kind and length. A leftover length from the 5000-character call would show up
    // in the short values that follow.
    const Case cases[] = {{longText, longText.c_str()}, {"b", "b"},     {nullptr, nullptr}, {42, "42"},
                          {"c'd", "c'd"},               {"", ""},       {-7, "-7"},         {"xyz", "xyz"}};
    for (const auto& c : cases) {
        Result r = db.query(echo, {c.value, "w"});
        ASSERT_EQ(r.size(), 1u);
        if (c.expected)
            EXPECT_EQ(r.front().text("v"), c.expected);
        else
            EXPECT_TRUE(r.front().isNull("v"));
        EXPECT_EQ(r.front().text("w"), "w");
    }
}

TEST_F(DatabaseTest, TransactionCommitsOrRollsBack) {
    {
        // Leaving the scope without commit rolls the update back, so R1 keeps 1000.
        Transaction tx(db);
        db.execute("UPDATE reseller SET deposit = deposit + 1 WHERE kode_reseller = 'R1'");
    } // not committed
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'"), "1000");
    {
        Transaction tx(db);
        db.execute("UPDATE reseller SET deposit = deposit + 1 WHERE kode_reseller = 'R1'");
        tx.commit();
    }
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'"), "1001");
    // After commit and scope exit, no transaction is left open on db.
    EXPECT_FALSE(db.inTransaction());
}

// A transaction the server gave up on (here: a lock-wait timeout, as for a deadlock or a cluster's
// certification failure) must not commit the rest as if it were whole when its caller swallowed
// the error and went on: the commit gives the error back and keeps nothing.
TEST_F(DatabaseTest, CommitAfterASwallowedLockFailureFailsAndKeepsNothing) {
    // holder takes R1's row lock and keeps it; loser waits at most one second for that lock.
    Database holder, loser;
    ScratchDatabase::instance().open(holder);
    ScratchDatabase::instance().open(loser);
    holder.begin();
    holder.execute("UPDATE reseller SET deposit = deposit + 1 WHERE kode_reseller = 'R1'");
    loser.executeDirect("SET SESSION innodb_lock_wait_timeout = 1");
    loser.begin();
    // This row belongs to loser's transaction, so it must vanish together with it.
    loser.execute("INSERT INTO terminal (terminal, modul) VALUES (91, 'before')");
    try {
        loser.execute("UPDATE reseller SET deposit = deposit + 1 WHERE kode_reseller = 'R1'");
        ADD_FAILURE() << "the row was not locked";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.retryable()) << e.what(); // swallowed by a careless caller
    }
    // The caller goes on after the swallowed error. The commit below must refuse, rather than keep
    // rows 91 and 92.
    loser.execute("INSERT INTO terminal (terminal, modul) VALUES (92, 'after')");
    try {
        loser.commit();
        ADD_FAILURE() << "the commit went through";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.retryable()) << e.what();
    }
    // A failed commit still ends the transaction on loser.
    EXPECT_FALSE(loser.inTransaction());
    holder.commit();
    // Neither of loser's terminal rows survived, even after holder committed its own update.
    EXPECT_EQ(count("terminal"), 0u);
    // The connection is usable for the next transaction.
    loser.begin();
    loser.execute("UPDATE reseller SET status = 1 WHERE kode_reseller = 'R1'");
    EXPECT_NO_THROW(loser.commit());
}

TEST_F(DatabaseTest, ErrorsNameTheStatementAndKeepTheConnectionUsable) {
    try {
        db.query("SELECT nope FROM reseller");
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.statement(), "SELECT nope FROM reseller");
        // A statement error is not a lost connection, so the next query runs on the same session.
        EXPECT_EQ(e.nativeCode(), 1054);
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_EQ(db.query("SELECT 1 AS one").firstInteger("one"), 1);
}

TEST_F(DatabaseTest, AWrongNumberOfValuesIsAnErrorNotAStaleValue) {
    const char* q = "SELECT kode_reseller FROM reseller WHERE kode_reseller = ?";
    EXPECT_EQ(db.query(q, {"R1"}).size(), 1u);
    // Too few and too many values both throw, instead of reusing the value bound for this
    // statement's previous call.
    EXPECT_THROW(db.query(q), DatabaseError);
    EXPECT_THROW(db.query(q, {"R1", "R10"}), DatabaseError);
}

TEST_F(DatabaseTest, ALostConnectionIsOpenedAgainOnTheNextStatement) {
    std::vector<std::string> lines, states;
    db.setLog([&](const std::string& l) { lines.push_back(l); });
    db.setStateListener([&](bool up, const std::string&) { states.push_back(up ? "up" : "down"); });
    // The session id is read so that a second connection can kill exactly this session.
    const auto id = db.query("SELECT CONNECTION_ID() AS id").firstInteger("id").value();
    Database other;
    ScratchDatabase::instance().open(other);
    other.executeDirect("KILL " + std::to_string(id));
    // Only the statement that meets the dead session fails; the next one reconnects, and the new
    // CONNECTION_ID proves it.
    EXPECT_THROW(db.query("SELECT 1 AS one"), DatabaseError); // this statement finds the loss
    EXPECT_EQ(db.query("SELECT 1 AS one").firstInteger("one"), 1);
    EXPECT_NE(db.query("SELECT CONNECTION_ID() AS id").firstInteger("id").value(), id);
    // The loss and the return are each logged once and each reported once to the state listener,
    // in that order.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Database connection lost: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "Database connection back");
    EXPECT_EQ(states, (std::vector<std::string>{"down", "up"}));
}

TEST_F(DatabaseTest, ADatabaseThatWasNotThereAtOpenIsUsedOnceItIs) {
    const auto& server = ScratchDatabase::instance().server();
    const std::string name = ScratchDatabase::instance().name() + "_late";
    db.executeDirect("DROP DATABASE IF EXISTS `" + name + "`");
    Database late;
    // A zero interval lets every statement try to reconnect at once.
    late.setRetryInterval(std::chrono::milliseconds(0));
    std::vector<std::string> lines;
    late.setLog([&](const std::string& l) { lines.push_back(l); });
    // open throws while the database is absent, yet the object keeps the connection string and
    // tries it again on later statements.
    EXPECT_THROW(late.open(server.connectionString(name)), DatabaseError);
    EXPECT_THROW(late.query("SELECT 1 AS one"), DatabaseError); // tried again, still not there
    db.executeDirect("CREATE DATABASE `" + name + "`");
    EXPECT_EQ(late.query("SELECT 1 AS one").firstInteger("one"), 1);
    db.executeDirect("DROP DATABASE `" + name + "`");
    // Said once when it failed, once when it worked; nothing for the failures in between.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Database connection lost: "), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "Database connection back");
}

TEST_F(DatabaseTest, ALostConnectionIsTriedAtMostOncePerInterval) {
    auto settings = ScratchDatabase::instance().server();
    settings.port = "1"; // nothing listens there
    settings.socket.clear();
    settings.host = "127.0.0.1";
    Database away;
    away.setRetryInterval(std::chrono::hours(1));
    // With an hour between attempts, the five queries fail without connecting again, so only the
    // open counts as an attempt, and downReason keeps its error.
    EXPECT_THROW(away.open(settings.connectionString("x")), DatabaseError);
    for (int i = 0; i < 5; ++i) EXPECT_THROW(away.query("SELECT 1"), DatabaseError);
    EXPECT_EQ(away.connectAttempts(), 1u);
    EXPECT_FALSE(away.downReason().empty());
}

TEST_F(DatabaseTest, ANotOpenedDatabaseFailsEveryStatement) {
    Database closed;
    // A Database that was never opened has nothing to connect to, so both query and execute throw.
    EXPECT_THROW(closed.query("SELECT 1"), DatabaseError);
    EXPECT_THROW(closed.execute("UPDATE reseller SET deposit = 0"), DatabaseError);
}

} // namespace
} // namespace qovrel::test
