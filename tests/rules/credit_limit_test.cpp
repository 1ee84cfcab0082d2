/*
 * Tests ExecuteLimitSaldo, which returns true to refuse a purchase and then queues one
 * DepositTidakCukup reply to the sender. It also tests the helpers that total money already
 * committed: pending transactions (AmbilTrxTunggu, AmbilTrxTungguUtama) and queued jobs
 * (ProdukAntrian, NilaiAntrian). The cases show a purchase passes only when deposit plus credit,
 * minus the reserve and anything committed, is greater than the reseller's price. Each test
 * changes one input from the SetUp seed.
 */
#include "rules/credit_limit.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

// Reseller R (a master of group G) pays 500 for P5 and 150 for P1; the base prices are 700 and
// 200, so a queued job is valued differently from the reseller's price.
class CreditLimitTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // produk.harga_jual is the base price at which queued jobs are counted; S? has 0 and is
        // priced by the nominal.
        sql("INSERT INTO produk (kode_produk, nama_produk, harga_jual, status) VALUES "
            "('P5', 'Pulsa 5', 700, 1), ('P1', 'Pulsa 1', 200, 1), ('S?', 'Pulsa bebas', 0, 1);");
        sql("INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga, harga_master, harga_dealer, rebat, "
            "rebat_master, rebat_dealer) VALUES ('G', 'P5', 1, 520, 500, 510, 0, 0, 0),"
            "('G', 'P1', 1, 160, 150, 155, 0, 0, 0), ('G', 'S?', 1, 60, 50, 55, 0, 0, 0),"
            "('G', 'BAD', 1, 950, 900, 930, 30000, 10, 30000);");
        sql("INSERT INTO parsing (kode_produk, terminal, active, harga_jual) VALUES "
            "('P5', 1, '1', 600), ('P1', 1, '1', 600), ('S?', 1, '1', 600), ('BAD', 1, '1', 600);");
        // R starts at 500, exactly P5's master price, so the first test hits equality; AG's 800
        // shows up in the error reply.
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, status, level, kode_kelompok) VALUES "
            "('R', 'Reseller', 500, 1, 1, 'G'), ('AG', 'Agen', 800, 1, 3, 'G');");
        sql("INSERT INTO configuration (kode, parsing) VALUES ('DepositTidakCukup', "
            "'Saldo <deposit> kurang: <produk> <tujuan> Rp<harga> limit <limitdeposit> <menunggu>@<datetime>');");
    }

    void setDeposit(const std::string& reseller, int deposit) {
        sql("UPDATE reseller SET deposit = " + std::to_string(deposit) + " WHERE kode_reseller = '" + reseller + "';");
    }
    bool limit(const std::string& product, std::int64_t unit = 0, const std::string& reseller = "R") {
        // The fixed arguments are sender 0811, destination 0899, terminal "7" (the log label in
        // the last test), and unit, the nominal for open products.
        return ExecuteLimitSaldo(*ctx, product, reseller, "0811", "0899", "7", unit);
    }
    // Replies queued so far, oldest first.
    std::vector<std::string> replies() {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT tujuan, pesan FROM job_quenue WHERE kode_produk = '-' ORDER BY id")) {
            // Every reply must go back to the sender 0811.
            EXPECT_EQ(r.text("tujuan"), "0811");
            out.push_back(r.text("pesan"));
        }
        return out;
    }
};

TEST_F(CreditLimitTest, EqualityRefusesWithTheTemplate) {
    EXPECT_TRUE(limit("P5"));
    const auto sent = replies();
    ASSERT_EQ(sent.size(), 1u);
    // "limit 0" is rt.LimitDeposit. The empty <menunggu> leaves a space before the @.
    EXPECT_EQ(sent[0], "Saldo 500 kurang: P5 0899 Rp500 limit 0 @" + ctx->now());
    setDeposit("R", 501);
    EXPECT_FALSE(limit("P5"));
    EXPECT_EQ(replies().size(), 1u); // passing sends nothing
}

TEST_F(CreditLimitTest, DepositCreditLimitReserveAndOpenAmount) {
    struct Case {
        int deposit, credit, reserve;
        const char* product;
        std::int64_t unit;
        bool refused;
        const char* why;
    };
    // Each row walks the rule: available = deposit + credit − reserve, and it must exceed the
    // price. An open product adds its unit, so S? costs 50 + 25000 = 25050; a negative unit adds
    // nothing.
    const Case cases[] = {
        {0, 200, 0, "P1", 0, false, "credit 200 pays a price of 150"},
        {0, 150, 0, "P1", 0, true, "credit equal to the price refuses"},
        {600, 0, 100, "P5", 0, true, "the reserve stays untouched: 500 left for 500"},
        {601, 0, 100, "P5", 0, false, "501 left for 500"},
        {25050, 0, 0, "S?", 25000, true, "open amount: price 50 + nominal 25000"},
        {25051, 0, 0, "S?", 25000, false, "open amount just covered"},
        {25051, 0, 0, "S?", -5, false, "a negative nominal adds nothing"},
    };
    for (const Case& c : cases) {
        // The credit log and the replies are cleared for each row, so credit and reply counts do
        // not build up.
        sql("DELETE FROM reseller_log;\nDELETE FROM job_quenue;");
        setDeposit("R", c.deposit);
        if (c.credit) sql("INSERT INTO reseller_log (kode_reseller, deposit_kredit) VALUES ('R', " +
                          std::to_string(c.credit) + ");");
        rt.LimitDeposit = c.reserve;
        EXPECT_EQ(limit(c.product, c.unit), c.refused) << c.why;
        EXPECT_EQ(replies().size(), c.refused ? 1u : 0u) << c.why;
    }
    // The refusal shows deposit plus credit and the reserve.
    sql("DELETE FROM reseller_log;\nDELETE FROM job_quenue;");
    setDeposit("R", 600);
    sql("INSERT INTO reseller_log (kode_reseller, deposit_kredit) VALUES ('R', 50);");
    rt.LimitDeposit = 200;
    EXPECT_TRUE(limit("P5"));
    // 650 is the deposit 600 plus the 50 of credit.
    EXPECT_EQ(replies().at(0), "Saldo 650 kurang: P5 0899 Rp500 limit 200 @" + ctx->now());
}

TEST_F(CreditLimitTest, PendingTransactionsCountOnlyWithoutTheDeductAtStartFlag) {
    setDeposit("R", 550);
    // Only R's status-2 row counts, so 100 is pending; the status-1 row and reseller X's row are
    // left out.
    sql("INSERT INTO transaksi_ (kode_transaksi, kode_produk, kode_reseller, harga_beli, status) VALUES "
        "('1', 'P5', 'R', 100, 2), ('1', 'P5', 'R', 999, 1), ('1', 'P5', 'X', 999, 2);");
    rt.potongDepositDiAwal = 0;
    // With the flag at 0, 550 − 100 = 450 is not above 500, and the reply appends the pending
    // amount.
    EXPECT_TRUE(limit("P5"));
    EXPECT_EQ(replies().at(0), "Saldo 550 kurang: P5 0899 Rp500 limit 0 (Transaksi STATUS Pending Rp.100)@" +
                                   ctx->now());
    rt.potongDepositDiAwal = 1;
    // With the flag at 1, pending is not subtracted, so 550 passes, although AmbilTrxTunggu still
    // reports 100.
    EXPECT_FALSE(limit("P5"));
    EXPECT_EQ(AmbilTrxTunggu(*ctx, "R"), 100);
}

TEST_F(CreditLimitTest, PendingSumFallsBackToTheLedgerWhenTheCompanionHasNone) {
    sql("INSERT INTO transaksi (kode_transaksi, kode_produk, kode_reseller, harga_beli, status) VALUES "
        "('1', 'P5', 'R', 40, 2), ('1', 'P5', 'R', 60, 2), ('1', 'P5', 'R', 999, 0);");
    // Only status-2 rows count: 40 + 60 = 100.
    EXPECT_EQ(AmbilTrxTungguUtama(*ctx, "R"), 100);
    EXPECT_EQ(AmbilTrxTunggu(*ctx, "R"), 100); // empty sum in transaksi_
    EXPECT_EQ(AmbilTrxTungguUtama(*ctx, "NOBODY"), 0);
    sql("INSERT INTO transaksi_ (kode_transaksi, kode_produk, kode_reseller, harga_beli, status) VALUES "
        "('1', 'P5', 'R', 7, 2);");
    // Once transaksi_ has a row for R, its sum of 7 is used instead of the ledger's 100.
    EXPECT_EQ(AmbilTrxTunggu(*ctx, "R"), 7);
}

TEST_F(CreditLimitTest, QueuedJobsCountAtTheBasePrice) {
    sql("INSERT INTO job_quenue (datetime, kode_produk, tujuan, pesan, kode_reseller, hp_reseller, terminal) VALUES "
        "(NOW(), 'P5', '0811', 'x', 'R', '0811', 1), (NOW(), 'P1', '0812', 'x', 'R', '0811', 1),"
        "(NOW(), 'GONE', '0812', 'x', 'R', '0811', 1), (NOW(), 'P5', '0813', 'x', 'OTHER', '0811', 1),"
        "(NOW(), '-', '0811', 'reply', 'ADMIN', 'ADMIN', 1);");
    // ProdukAntrian lists R's jobs in id order, joined by '|', skipping other resellers and '-'
    // replies. NilaiAntrian adds their base prices: 700 + 200 + 0 for the unlisted GONE = 900.
    EXPECT_EQ(ProdukAntrian(*ctx, "R"), "P5|P1|GONE");
    EXPECT_EQ(NilaiAntrian(*ctx, "R"), "900");
    EXPECT_EQ(ProdukAntrian(*ctx, "NOBODY"), "");
    EXPECT_EQ(NilaiAntrian(*ctx, "NOBODY"), "0");
    // 1400 − 900 = 500, which does not exceed P5's 500; 1401 leaves 501 and passes.
    setDeposit("R", 1400); // 500 + 900 waiting
    EXPECT_TRUE(limit("P5"));
    EXPECT_NE(replies().back().find("(Transaksi STATUS Pending Rp.900)"), std::string::npos);
    setDeposit("R", 1401);
    EXPECT_FALSE(limit("P5"));
}

// A waiting open-denomination job will cost its nominal (the third field of its trx_id) on top of
// the product's price; counted at the price alone, five large top-ups passed a small deposit.
TEST_F(CreditLimitTest, QueuedOpenDenominationJobsCountTheirNominal) {
    struct Case {
        const char* produk;
        const char* trxId;
        int value;
        const char* why;
    };
    // The expected values add up to a total of 426600 across the five jobs.
    const Case cases[] = {
        {"S?", "41#1#400000", 400000, "open product: price 0 + nominal"},
        {"P5", "42#1#0", 700, "fixed product: its price"},
        {"P5", "", 700, "a job of another program without trx_id: its price"},
        {"GONE", "43#2#25000", 25000, "a product no longer listed: the nominal"},
        {"P1", "44#x", 200, "a trx_id of another form adds nothing to the price"},
    };
    int total = 0;
    for (const Case& c : cases) {
        sql(std::string("INSERT INTO job_quenue (kode_produk, tujuan, pesan, kode_reseller, hp_reseller, terminal, "
                        "trx_id) VALUES ('") +
            c.produk + "', '0811', 'x', 'R', '0811', 1, '" + c.trxId + "');");
        total += c.value;
        EXPECT_EQ(NilaiAntrian(*ctx, "R"), std::to_string(total)) << c.why;
    }
    // A deposit that covers the waiting prices but not the waiting nominals refuses the next purchase.
    setDeposit("R", 500 + 700 + 700 + 200);
    // 2100 covers the waiting prices but not the 400000 and 25000 nominals, so the purchase is
    // refused.
    EXPECT_TRUE(limit("P5"));
    setDeposit("R", 500 + total + 1);
    EXPECT_FALSE(limit("P5"));
}

TEST_F(CreditLimitTest, NoPriceRefusesWithTheErrorReplyAndALogLine) {
    // An unknown reseller: nothing reached yet.
    EXPECT_TRUE(limit("P5", 0, "NOBODY"));
    // A price that cannot be worked out (16-bit rebate overflow) after deposit 800 was read.
    EXPECT_TRUE(limit("BAD", 0, "AG"));
    const auto sent = replies();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "0<=0 Maaf Error Prosessing System ,Silahkan Hub CS kami");
    EXPECT_EQ(sent[1], "800<=0 Maaf Error Prosessing System ,Silahkan Hub CS kami");
    // Both log lines use the label "Terminal #7", taken from the terminal argument that limit
    // passes.
    const auto lines = logLines("Terminal #7");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("0<=0"), std::string::npos);
    EXPECT_NE(lines[1].find("800<=0"), std::string::npos);
}

} // namespace
} // namespace qovrel::test
