/*
 * Tests that InsertQueue takes the next job number from the LastTRXID configuration row, writes
 * the number back and stores one job_quenue row per call. The number replaces each <trxid> in the
 * message and also heads trx_id, followed by the context's terminal and the last argument. The
 * cases cover an empty, non-numeric or missing counter, an explicit reset through SimpanLastTrxId,
 * and two connections drawing numbers at the same time.
 */
#include "rules/job_queue.h"
#include "rules/other_terminal.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace qovrel::test {
namespace {

// SetUp gives the context terminal 2, which InsertQueue stores as line_gate and in the middle of
// trx_id.
class JobQueueTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        rt.NomorTerminal = 2; // the request came in on terminal 2
    }
    // Writes the counter row directly, with the value placed inside quotes in the SQL text.
    void lastTrxId(const std::string& value) {
        sql("INSERT INTO configuration (kode, parsing) VALUES ('LastTRXID', '" + value + "');");
    }
};

TEST_F(JobQueueTest, AJobTakesTheNextNumber) {
    lastTrxId("41");
    // With the counter at 41 the call returns 42, stores 42 back and puts 42 in the message.
    EXPECT_EQ(InsertQueue(*ctx, "S10", "08123", "S10.08123.<trxid>", "R", "0811", 5, 0), 42);
    EXPECT_EQ(scalar("SELECT parsing FROM configuration WHERE kode = 'LastTRXID'"), "42");
    Result r = db.query("SELECT * FROM job_quenue");
    ASSERT_EQ(r.size(), 1u);
    const Row& job = r.front();
    EXPECT_EQ(job.text("datetime"), ctx->now());
    EXPECT_EQ(job.text("kode_produk"), "S10");
    EXPECT_EQ(job.text("tujuan"), "08123");
    EXPECT_EQ(job.text("pesan"), "S10.08123.42");
    EXPECT_EQ(job.text("kode_reseller"), "R");
    EXPECT_EQ(job.text("hp_reseller"), "0811");
    // line_gate comes from rt.NomorTerminal, while terminal is the value passed in (5).
    EXPECT_EQ(job.integer("line_gate"), 2);
    EXPECT_EQ(job.integer("terminal"), 5);
    // trx_id joins the number, the context terminal and the last argument with '#', so 42, 2 and 0
    // give "42#2#0".
    EXPECT_EQ(job.text("trx_id"), "42#2#0");
    // Both placeholders take the same number, 43, and 25000 becomes the last part of trx_id.
    EXPECT_EQ(InsertQueue(*ctx, "S?", "08123", "S<trxid>x<trxid>", "R", "0811", 5, 25000), 43);
    EXPECT_EQ(scalar("SELECT trx_id FROM job_quenue WHERE pesan = 'S43x43'"), "43#2#25000");
}

TEST_F(JobQueueTest, EmptyOrNonNumericOrMissingNumberStartsAtOne) {
    // Each round clears configuration so that only one counter row exists, and numbering starts
    // again at 1.
    for (const char* value : {"", "abc"}) {
        sql("DELETE FROM configuration;");
        lastTrxId(value);
        EXPECT_EQ(InsertQueue(*ctx, "S10", "08123", "<trxid>", "R", "0811", 5, 0), 1) << value;
    }
    // With no counter row, the first call returns 1 and creates the row, the second returns 2, and
    // the count shows that no second row was added.
    sql("DELETE FROM configuration;");
    EXPECT_EQ(InsertQueue(*ctx, "S10", "08123", "<trxid>", "R", "0811", 5, 0), 1);
    EXPECT_EQ(InsertQueue(*ctx, "S10", "08123", "<trxid>", "R", "0811", 5, 0), 2);
    EXPECT_EQ(count("configuration", "kode = 'LastTRXID'"), 1u);
    // SimpanLastTrxId overwrites the counter, so the next job takes 500 + 1.
    SimpanLastTrxId(*ctx, "500");
    EXPECT_EQ(InsertQueue(*ctx, "S10", "08123", "<trxid>", "R", "0811", 5, 0), 501);
}

// Each thread draws 150 numbers on its own connection. Distinct messages show that no number was
// issued twice, and a final counter of exactly 1300 shows that none was skipped.
TEST_F(JobQueueTest, TwoTerminalsTakingNumbersAtOnceNeverShareOne) {
    lastTrxId("1000");
    OtherTerminal other(home, 3);
    constexpr int kEach = 150;
    std::thread a([&] {
        for (int i = 0; i < kEach; ++i) InsertQueue(*ctx, "S10", "08123", "<trxid>", "R", "0811", 5, 0);
    });
    std::thread b([&] {
        for (int i = 0; i < kEach; ++i) InsertQueue(other.ctx, "S10", "08123", "<trxid>", "R", "0811", 5, 0);
    });
    a.join();
    b.join();
    std::set<std::string> numbers;
    for (const Row& r : db.query("SELECT pesan FROM job_quenue")) numbers.insert(r.text("pesan"));
    EXPECT_EQ(numbers.size(), 2u * kEach);
    EXPECT_EQ(scalar("SELECT parsing FROM configuration WHERE kode = 'LastTRXID'"), std::to_string(1000 + 2 * kEach));
    // Rows from the other connection carry its terminal 3 in trx_id.
    EXPECT_EQ(count("job_quenue", "trx_id LIKE '%#3#0'"), static_cast<std::size_t>(kEach));
}

} // namespace
} // namespace qovrel::test
