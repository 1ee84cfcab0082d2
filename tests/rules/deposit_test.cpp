/*
 * Tests the deposit rules against a test database. They cover reading a reseller's balance, credit
 * and ledger debt, charging a configured fee together with its transaksi ledger row, the PIN check
 * that charges that fee when it fails, and the PIN change. Each test starts from the fixture's two
 * resellers and four configuration codes. It calls the rule functions with the shared context,
 * then reads the tables back through the DbTest helpers. The concurrent test runs a second
 * terminal's context beside the first, so fees that interleave can be checked against both the
 * final balance and the chain of ledger rows.
 */
#include "rules/deposit.h"
#include "rules/pin.h"
#include "rules/other_terminal.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

#include <thread>

namespace qovrel::test {
namespace {

class DepositTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // R holds PIN AB12 and S an empty PIN; both start at 100, so each fee case traces as 100
        // minus 25.
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, level, kode_kelompok) VALUES "
            "('R', 'Reseller', 100, 'AB12', 1, 3, 'G'), ('S', 'Tanpa PIN', 100, '', 1, 3, 'G');");
        // UserTidakDikenal costs 25 and its text carries <datetime>, which the PIN test expects
        // filled with ctx->now(); Gratis costs 0 and Minus a negative amount, and both must charge
        // nothing.
        sql("INSERT INTO configuration (kode, parsing, biaya) VALUES "
            "('UserTidakDikenal', 'PIN salah <datetime>', 25), ('Gratis', 'x', 0), ('Minus', 'x', -5);");
        // A code whose biaya is never set: the third no-fee case, beside a zero fee and a negative
        // one.
        sql("INSERT INTO configuration (kode, parsing) VALUES ('TanpaBiaya', 'x');");
    }
    // Returns the stored balance as text; callers pass it through leadingNumber before comparing
    // it with a number.
    std::string deposit(const std::string& reseller) {
        return scalar("SELECT deposit FROM reseller WHERE kode_reseller = '" + reseller + "'");
    }
};

TEST_F(DepositTest, DepositCreditAndDebtReads) {
    // Deposit returns text, hence leadingNumber; for an unknown reseller Deposit gives an empty
    // string while SaldoDeposit gives 0.
    EXPECT_EQ(leadingNumber(Deposit(*ctx, "R")), 100);
    EXPECT_EQ(Deposit(*ctx, "NOBODY"), "");
    EXPECT_EQ(SaldoDeposit(*ctx, "R"), 100);
    EXPECT_EQ(SaldoDeposit(*ctx, "NOBODY"), 0);
    EXPECT_EQ(DepositKredit(*ctx, "R"), 0);
    // DepositKredit is expected to read deposit_kredit from reseller_log: 0 while R has no row,
    // 300 after one is added.
    sql("INSERT INTO reseller_log (kode_reseller, deposit_kredit) VALUES ('R', 300);");
    EXPECT_EQ(DepositKredit(*ctx, "R"), 300);
    EXPECT_EQ(JurnalKredit(*ctx, "R"), 0);
    // Only R's rows count: X's saldo of 999 must not leak into R's answer.
    sql("INSERT INTO jurnal_piutang (tanggal, keterangan, debet, kredit, saldo, kode_reseller) VALUES "
        "(NOW(), 'a', 100, 0, 100, 'R'), (NOW(), 'b', 50, 0, 150, 'R'), (NOW(), 'c', 0, 0, 999, 'X');");
    EXPECT_EQ(JurnalKredit(*ctx, "R"), 150); // the newest row
    // UpdateDeposit takes the new amount as text and sets the balance to it: 100 becomes 75, not
    // 100 minus or plus 75.
    UpdateDeposit(*ctx, "75", "R");
    EXPECT_EQ(SaldoDeposit(*ctx, "R"), 75);
}

// One UserTidakDikenal fee takes 100 to 75, and exactly one transaksi row records the charge, with
// deposit_awal 100, deposit_akhir 75 and harga_beli 25.
TEST_F(DepositTest, FeeLeavesTheDepositWithItsLedgerRow) {
    Biaya(*ctx, "R", "UserTidakDikenal");
    EXPECT_EQ(leadingNumber(deposit("R")), 75);
    Result r = db.query("SELECT * FROM transaksi");
    ASSERT_EQ(r.size(), 1u);
    const Row& row = r.front();
    EXPECT_EQ(row.text("kode_transaksi"), "1-cost");
    EXPECT_EQ(row.text("kode_produk"), "-");
    EXPECT_EQ(row.text("tujuan"), "-");
    EXPECT_EQ(row.text("kode_reseller"), "R");
    EXPECT_EQ(row.text("hp_reseller"), "-");
    EXPECT_EQ(row.integer("deposit_awal"), 100);
    EXPECT_EQ(row.integer("deposit_akhir"), 75);
    EXPECT_EQ(row.integer("harga_beli"), 25);
    EXPECT_EQ(row.integer("harga_dasar"), 0);
    // 5 is this fixture context's terminal; in the concurrent test the other terminal's rows carry
    // 6.
    EXPECT_EQ(row.integer("terminal"), 5);
    EXPECT_EQ(row.integer("status"), 1);
    EXPECT_EQ(row.text("keterangan"), "Biaya Administrasi UserTidakDikenal");
    EXPECT_EQ(row.text("datetime_sms"), ctx->now());
    // Charged even below zero.
    for (int i = 0; i < 4; ++i) Biaya(*ctx, "R", "UserTidakDikenal");
    // 75 minus four more fees of 25 is -25, so no floor at zero is applied.
    EXPECT_EQ(leadingNumber(deposit("R")), -25);
}

TEST_F(DepositTest, NoFeeWritesNothing) {
    // None of these yields a positive fee: zero, never set, negative, and a code absent from
    // configuration.
    for (const char* kode : {"Gratis", "TanpaBiaya", "Minus", "TidakAda"}) Biaya(*ctx, "R", kode);
    Biaya(*ctx, "NOBODY", "UserTidakDikenal"); // no reseller: no fee and no ledger row
    EXPECT_EQ(leadingNumber(deposit("R")), 100);
    EXPECT_EQ(count("transaksi"), 0u);
}

TEST_F(DepositTest, AFeeWhoseLedgerRowFailsLeavesTheDepositAlone) {
    rt.NomorTerminal = 300; // not a byte: the ledger row cannot be written
    // The balance must stay at 100, so the deduction is kept only together with its ledger row.
    Biaya(*ctx, "R", "UserTidakDikenal");
    EXPECT_EQ(leadingNumber(deposit("R")), 100);
    EXPECT_EQ(count("transaksi"), 0u);
}

// Two threads each charge 60 fees of 25 to R at once, one through this context and one through an
// OtherTerminal's context on the same home.
TEST_F(DepositTest, FeesChargedAtTheSameTimeFromTwoTerminalsAreAllKept) {
    // Raised so the 120 fees, 3000 in all, never take the balance near zero.
    sql("UPDATE reseller SET deposit = 100000 WHERE kode_reseller = 'R';");
    OtherTerminal other(home);
    constexpr int kEach = 60;
    auto charge = [](Context& c) {
        for (int i = 0; i < kEach; ++i) Biaya(c, "R", "UserTidakDikenal");
    };
    std::thread a([&] { charge(*ctx); });
    std::thread b([&] { charge(other.ctx); });
    a.join();
    b.join();
    // 100000 - 2*60*25 = 97000; an update lost between the threads would leave a higher balance.
    EXPECT_EQ(leadingNumber(deposit("R")), 100000 - 2 * kEach * 25);
    EXPECT_EQ(count("transaksi", "kode_transaksi = '1-cost'"), 2u * kEach);
    // Every ledger row starts where another ended: no two fees read the same balance.
    EXPECT_EQ(count("transaksi", "deposit_awal - deposit_akhir = 25"), 2u * kEach);
    EXPECT_EQ(leadingNumber(scalar("SELECT COUNT(DISTINCT deposit_awal) FROM transaksi")), 2 * kEach);
    // Exactly half of the rows carry the other terminal's number 6, so each thread's fees are
    // recorded under its own terminal.
    EXPECT_EQ(count("transaksi", "terminal = 6"), static_cast<std::size_t>(kEach));
}

// A padded lowercase PIN matches AB12 and queues no reply. Each of the three failures queues the
// UserTidakDikenal text with <datetime> filled in. The fee is charged only where the reseller
// exists: R and S drop to 75, NOBODY has no row, so two transaksi rows remain.
TEST_F(DepositTest, PinIsComparedTrimmedAndWithoutCaseAndAWrongOneCostsTheFee) {
    EXPECT_TRUE(PinReseller(*ctx, "R", "0811", " ab12 "));
    EXPECT_EQ(count("job_quenue"), 0u);
    EXPECT_FALSE(PinReseller(*ctx, "R", "0811", "ab13"));
    EXPECT_FALSE(PinReseller(*ctx, "S", "0812", ""));      // no stored PIN never passes
    EXPECT_FALSE(PinReseller(*ctx, "NOBODY", "0813", "")); // nor does an unknown reseller
    EXPECT_EQ(count("job_quenue", "kode_produk = '-' AND pesan = 'PIN salah " + ctx->now() + "'"), 3u);
    EXPECT_EQ(leadingNumber(deposit("R")), 75);
    EXPECT_EQ(leadingNumber(deposit("S")), 75);
    EXPECT_EQ(count("transaksi"), 2u);
}

TEST_F(DepositTest, PinChangeWritesThePinAndConfirmsToTheGivenIdentity) {
    // The dllPin template in opcode.ini fills <kodereseller>, <namareseller> and <pin>; the
    // confirmation goes to the phone given in PinChange, 0811.
    writeProgramFile("opcode.ini", "[Pesan]\r\ndllPin=PIN <kodereseller> (<namareseller>) kini <pin>\r\n");
    UpdatePin(*ctx, PinChange{"9999", "R", "0811"}, true);
    EXPECT_EQ(scalar("SELECT pin FROM reseller WHERE kode_reseller = 'R'"), "9999");
    EXPECT_EQ(count("job_quenue", "tujuan = '0811' AND pesan = 'PIN R (Reseller) kini 9999'"), 1u);
}

} // namespace
} // namespace qovrel::test
