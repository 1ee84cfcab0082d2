/*
 * Tests the rebate cash-out (PencairanRebat), the rebate balance reader SaldoRebat, the promotion
 * text feature FiturPromo and the title-case helper HurufJudul. Each test runs a service through
 * the fixture's context, then reads back deposits, rebate balance, replies queued per identity,
 * ledger rows and log lines. Cash-out is checked for its full effect, for its refusals, for
 * leaving everything unchanged when its closing rekening row cannot be written, and for paying
 * only once when two terminals race on the same balance.
 */
#include "services/rebate.h"

#include "services/balance.h"
#include "services/money_fixture.h"
#include "../rules/other_terminal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Timestamp the tests expect in replies and in the closing rekening row. It must equal the time
// the fixture's clock reports, or every reply comparison fails.
constexpr const char* kNow = "2026-12-13 10:00:00";

// R1 has a rebate balance of 15,000 (its newest row of the rebate account) and no debt.
class RebateTest : public ResellerMoneyTest {
protected:
    void SetUp() override {
        ResellerMoneyTest::SetUp();
        // UserTidakDikenal supplies the reply for a wrong or missing PIN ("PIN salah").
        // JawabanFiturPromoPribadi is a template whose <biaya> and <datetime> are filled in; the
        // promotion test expects "Rp.150" from R1's reseller_log fee.
        sql("INSERT INTO configuration (kode, parsing, level) VALUES ('UserTidakDikenal', 'PIN salah', 2), "
            "('JawabanFiturPromoPribadi', 'Iklan aktif, biaya Rp.<biaya> <datetime>', 2);");
        // The two rows of account 10000001 give R1 a rebate of 15000, because only the newest row
        // counts. The 20000002 row belongs to another account. These three rows are also the
        // baseline that the refusal test's rekening count of 3 checks.
        sql("INSERT INTO rekening (kode_rekening, saldo, kode_reseller) VALUES ('10000001', 9000, 'R1'), "
            "('10000001', 15000, 'R1'), ('20000002', 500, 'R1');");
    }
    std::int64_t rebate(const std::string& kode) { return SaldoRebat(*ctx, kode); }
};

TEST_F(RebateTest, CashOutMovesTheRebateIntoTheDepositAndClosesTheAccount) {
    // PIN 1234 is R1's. Deposit 100000 plus rebate 15000 must give the 115000 in the reply and in
    // the deposit.
    PencairanRebat(*ctx, "r1@p2p", "R1", "CAIRREBAT 1234");
    const std::string text = "Saldo Awal R1 Rp.100,000 Bonus Telah Di Akumulasikan Sebesar Rp.15,000 Saldo Akhir Rp.115,000";
    EXPECT_EQ(deposit("R1"), 115000);
    EXPECT_EQ(rebate("R1"), 0);
    EXPECT_THAT(replies("r1@p2p"), ElementsAre(text));
    // The POST ledger row carries the opening 100000, the closing 115000 and the 15000 moved,
    // followed by the same text that was sent to the reseller.
    EXPECT_THAT(ledger("POST"), ElementsAre("R1|-|-|100000|115000|15000|0|0|1|" + text));
    // The closing row debits 15000 and sets saldo to 0. Because the newest row is the balance,
    // this row is what makes rebate("R1") read 0.
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', tanggal, debet, kredit, saldo, uraian, opr) FROM rekening "
                     "ORDER BY id DESC LIMIT 1"),
              std::string(kNow) + "|15000|0|0|Transaksi Pencairan Rebat Kelompok Harga - R1 Via Request|");
    EXPECT_THAT(logLines("error"), ElementsAre(HasSubstr(text)));

    // Nothing left to cash.
    PencairanRebat(*ctx, "r1@p2p", "R1", "CAIRREBAT 1234");
    // With the balance now 0, the second request is refused and the deposit stays at 115000.
    EXPECT_EQ(replies("r1@p2p").back(), "Maaf Tidak Ada Nominal Bonus Untuk Di cairkan.. " + std::string(kNow));
    EXPECT_EQ(deposit("R1"), 115000);
}

// A debt row of 2500 blocks R1 even though its rebate is 15000. R2 has no rekening row at all. A
// wrong PIN and an absent PIN both get the UserTidakDikenal text.
TEST_F(RebateTest, RefusedWithDebtWithoutRebateOrWithAWrongPin) {
    sql("INSERT INTO jurnal_piutang (saldo, kode_reseller) VALUES (2500, 'R1');");
    PencairanRebat(*ctx, "r1@p2p", "R1", "CAIRREBAT 1234");
    PencairanRebat(*ctx, "r2@p2p", "R2", "CAIRREBAT 2222"); // never had a rebate
    PencairanRebat(*ctx, "r1@p2p", "R1", "CAIRREBAT 9999");
    PencairanRebat(*ctx, "r1@p2p", "R1", "CAIRREBAT");
    EXPECT_THAT(replies("r1@p2p"), ElementsAre("Maaf R1 Masi ada tunggakan Saldo Rp.2,500 Bonus Rp.15,000 belum bisa di "
                                               "cairkan " + std::string(kNow),
                                               "PIN salah", "PIN salah"));
    EXPECT_THAT(replies("r2@p2p"), ElementsAre("Maaf Tidak Ada Nominal Bonus Untuk Di cairkan.. " + std::string(kNow)));
    EXPECT_EQ(deposit("R1"), 100000);
    // Every refusal must leave no transaksi row and no extra rekening row beyond the three seeded
    // ones.
    EXPECT_EQ(count("transaksi"), 0u);
    EXPECT_EQ(count("rekening"), 3u);
}

TEST_F(RebateTest, AClosingRowThatCannotBeWrittenLeavesDepositAndRebateAsTheyWere) {
    struct FailingInsert {
        // The trigger rejects every insert into rekening with SQLSTATE 45000, so the cash-out
        // fails on its closing row. The destructor drops the trigger, so later tests see a normal
        // table even if the expectation fails.
        explicit FailingInsert(Database& db) : db_(db) {
            db_.executeDirect("CREATE TRIGGER rekening_gagal BEFORE INSERT ON rekening FOR EACH ROW "
                              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rekening penuh'");
        }
        ~FailingInsert() { db_.executeDirect("DROP TRIGGER rekening_gagal"); }
        Database& db_;
    };
    {
        FailingInsert failing(db);
        EXPECT_THROW(PencairanRebat(*ctx, "r1@p2p", "R1", "CAIRREBAT 1234"), DatabaseError);
    }
    // Deposit and rebate are both unchanged, and no reply is queued. The deposit credit must
    // therefore not outlive a failed closing row.
    EXPECT_EQ(deposit("R1"), 100000);
    EXPECT_EQ(rebate("R1"), 15000);
    EXPECT_EQ(count("transaksi"), 0u);
    EXPECT_THAT(replies("r1@p2p"), IsEmpty());
}

// Each round adds a fresh 1000 rebate row, then two connections cash it out at the same moment.
// Exactly one payout per round is allowed: the deposit rises by 1000, not 2000. Over ten rounds
// this gives ten POST transactions.
TEST_F(RebateTest, TwoCashOutsAtOncePayOnce) {
    OtherTerminal other(home);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        sql("INSERT INTO rekening (kode_rekening, saldo, kode_reseller) VALUES ('10000001', 1000, 'R1');");
        const std::int64_t before = deposit("R1");
        std::thread a([&] { PencairanRebat(*ctx, "r1@p2p", "R1", "CAIRREBAT 1234"); });
        std::thread b([&] { PencairanRebat(other.ctx, "r1@p2p", "R1", "CAIRREBAT 1234"); });
        a.join();
        b.join();
        EXPECT_EQ(deposit("R1"), before + 1000);
        EXPECT_EQ(rebate("R1"), 0);
    }
    EXPECT_EQ(count("transaksi", "kode_transaksi = 'POST'"), 10u);
}

// Text between the keyword and the PIN is title-cased, and ", S/N:<sn>" is appended before it is
// stored. "Off" is stored as is and answered with the deactivation text. R2 has no reseller_log
// row, so one is created; its reply has an empty fee ("Rp. "). R2's wrong PIN 1111 leaves "Isi
// Disini" in place.
TEST_F(RebateTest, PromotionTextIsStoredTitledWithoutKeywordAndPin) {
    sql("INSERT INTO reseller_log (kode_reseller, biaya) VALUES ('R1', 150);");
    FiturPromo(*ctx, "r1@p2p", "R1", "PROMO JUAL pulsa MURAH 1234", "PROMO");
    EXPECT_EQ(scalar("SELECT pesan_promo FROM reseller_log WHERE kode_reseller = 'R1'"), "Jual Pulsa Murah, S/N:<sn>");
    FiturPromo(*ctx, "r1@p2p", "R1", "PROMO Off 1234", "PROMO");
    EXPECT_EQ(scalar("SELECT pesan_promo FROM reseller_log WHERE kode_reseller = 'R1'"), "Off");
    // A reseller without a counter row gets one holding its text; a wrong PIN stores nothing.
    FiturPromo(*ctx, "r2@p2p", "R2", "PROMO ISI DISINI 2222", "PROMO");
    FiturPromo(*ctx, "r2@p2p", "R2", "PROMO LAIN 1111", "PROMO");
    EXPECT_EQ(scalar("SELECT pesan_promo FROM reseller_log WHERE kode_reseller = 'R2'"), "Isi Disini, S/N:<sn>");
    EXPECT_THAT(replies("r1@p2p"), ElementsAre("Iklan aktif, biaya Rp.150 " + std::string(kNow),
                                               "Iklan Telah Berhasil di nonaktifkan " + std::string(kNow)));
    EXPECT_THAT(replies("r2@p2p"), ElementsAre("Iklan aktif, biaya Rp. " + std::string(kNow), "PIN salah"));
}

// Only the first letter of each space-separated word is upper-cased and the rest lowered. Double
// and leading spaces are kept, "x-RAY" becomes "X-ray" because a hyphen does not start a new word,
// digits are unchanged, and "" stays "".
TEST_F(RebateTest, HurufJudul) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"jUAL pULSA  murah", "Jual Pulsa  Murah"}, Case{"", ""}, Case{"a", "A"},
                          Case{" x-RAY 5rb", " X-ray 5rb"}})
        EXPECT_EQ(HurufJudul(c.in), c.out) << c.in;
}

} // namespace
} // namespace qovrel::test
