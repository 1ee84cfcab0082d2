/*
 * Checks cashing points into deposit with SistemPoin and giving points to another reseller with
 * JualPoin, covering refusals, setting defaults and two terminals acting at once. Points are the
 * hit counter in reseller_log. SetUp sets a cash-out threshold of 500 and a value of 10 per point
 * at level 10, adds both reply templates, and gives R1 800 points and R2 300. Each successful
 * operation writes a transaksi row under POIN or JUALPOIN, and the refusal cases leave transaksi
 * empty. The concurrency tests run a second OtherTerminal context built from the same home.
 */
#include "services/points.h"

#include "services/money_fixture.h"
#include "../rules/other_terminal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The time the fixture runs at, which ends the expected replies.
constexpr const char* kNow = "2026-12-13 10:00:00";

// Points can be cashed from 500 on at Rp.10 each; R1 holds 800, R2 300.
class PointsTest : public ResellerMoneyTest {
protected:
    void SetUp() override {
        ResellerMoneyTest::SetUp();
        sql("INSERT INTO configuration (kode, parsing, level) VALUES ('LevelPoinYangBisaCair', '500', 10), "
            "('NilaiPerPoin', '10', 10), "
            "('BalasanSistemPoin', '<poin>/<sisapoin> <tujuan> Rp.<jumlah> [<rincian>] <depositawal>><deposit> "
            "<datetime>', 2), ('BalasanJualPoin', '<poin>/<sisapoin> ke <tujuan> Rp.<deposit> <datetime>', 2);");
        // R3 gets no counter row, which a refusal case and a gift case rely on.
        sql("INSERT INTO reseller_log (kode_reseller, hit, pesan_terakhir) VALUES ('R1', 800, 'x'), ('R2', 300, 'x');");
    }
    // Reads a reseller's point counter as a number.
    std::int64_t hit(const std::string& kode) {
        return leadingNumber(scalar("SELECT hit FROM reseller_log WHERE kode_reseller = '" + kode + "'"));
    }
};

TEST_F(PointsTest, CashOutOfSomeOrAllPoints) {
    // Cashing 300 of R1's 800 adds 300 x 10 = 3000 to the deposit and leaves 500 points.
    SistemPoin(*ctx, "r1@p2p", "R1", "300");
    EXPECT_EQ(hit("R1"), 500);
    EXPECT_EQ(deposit("R1"), 103000);
    // Exactly at the threshold is allowed; "NC" takes everything and marks the reset.
    SistemPoin(*ctx, "r1@p2p", "R1", "NC");
    EXPECT_EQ(hit("R1"), 0);
    EXPECT_EQ(scalar("SELECT pesan_terakhir FROM reseller_log WHERE kode_reseller = 'R1'"), "Reset Done");
    EXPECT_EQ(deposit("R1"), 108000);
    EXPECT_THAT(replies("r1@p2p"),
                ElementsAre("300/500 R1 Rp.3,000 [Total POIN:300 x 10(Nilai Poin) = Rp.3,000] 100,000>103,000 " +
                                std::string(kNow),
                            "500/0 R1 Rp.5,000 [Total POIN:500 x 10(Nilai Poin) = Rp.5,000] 103,000>108,000 " +
                                std::string(kNow)));
    // Each cash-out's ledger row holds the deposit before and after, the amount as harga_beli,
    // terminal column 0 and status 1. The note names terminal 5.
    EXPECT_THAT(ledger("POIN"),
                ElementsAre("R1|-|-|100000|103000|3000|0|0|1|TUKAR POIN Via Request Reseller di Terminal #5, Total "
                            "POIN:300 x 10(Nilai Poin) = Rp.3,000",
                            "R1|-|-|103000|108000|5000|0|0|1|TUKAR POIN Via Request Reseller di Terminal #5, Total "
                            "POIN:500 x 10(Nilai Poin) = Rp.5,000"));
}

TEST_F(PointsTest, CashOutRefusals) {
    struct Case {
        const char* kode;
        const char* jumlah;
        std::string reply;
    };
    // The cases cover a count below the threshold (R2 with 300), a missing row counted as 0 (R3),
    // asking for more than held (801 of 800), and zero or negative amounts. Every reply ends with
    // the unchanged deposit.
    const Case cases[] = {
        {"R2", "NC", "Total POIN anda:(300) Pencairan GAGAL, Target Cair POIN diatas:(500POIN), Terimakasih... Saldo "
                     "ANDA Rp.20000"},
        {"R3", "NC", "Total POIN anda:(0) Pencairan GAGAL, Target Cair POIN diatas:(500POIN), Terimakasih... Saldo "
                     "ANDA Rp.30000"}, // no counter row
        {"R1", "801", "Total POIN anda cuma:(800) Tidak bisa mencairkan Poin Sebesar:(801), Terimakasih... Saldo ANDA "
                      "Rp.100000"},
        {"R1", "0", "Tidak ada POIN yang bisa di cairkan, Terimakasih... Saldo ANDA Rp.100000"},
        {"R1", "-5", "Tidak ada POIN yang bisa di cairkan, Terimakasih... Saldo ANDA Rp.100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jumlah);
        // The queue is emptied before each case, so only that case's reply is compared.
        sql("DELETE FROM job_quenue;");
        SistemPoin(*ctx, "x@p2p", c.kode, c.jumlah);
        EXPECT_THAT(replies("x@p2p"), ElementsAre(c.reply));
    }
    // After every refusal, R1's points and deposit are untouched and no ledger row exists.
    EXPECT_EQ(hit("R1"), 800);
    EXPECT_EQ(deposit("R1"), 100000);
    EXPECT_EQ(count("transaksi"), 0u);
}

TEST_F(PointsTest, PointSettingsAndTheirDefaults) {
    struct Case {
        const char* value; // nullptr: no row
        std::int64_t level, nilai;
    };
    // With no row both settings read 0, and "250" is used as given. The unreadable "banyak" gives
    // a threshold of 1000000 and a value of 1. The extra level-2 NilaiPerPoin row of 99 is never
    // the one read.
    for (const Case& c : {Case{nullptr, 0, 0}, Case{"250", 250, 250}, Case{"banyak", 1000000, 1}}) {
        SCOPED_TRACE(c.value ? c.value : "no row");
        sql("DELETE FROM configuration WHERE kode IN ('LevelPoinYangBisaCair', 'NilaiPerPoin');");
        if (c.value)
            db.execute("INSERT INTO configuration (kode, parsing, level) VALUES ('LevelPoinYangBisaCair', ?, 10), "
                       "('NilaiPerPoin', ?, 10), ('NilaiPerPoin', '99', 2)",
                       {c.value, c.value});
        EXPECT_EQ(LevelPoinYangBisaCair(*ctx), c.level);
        EXPECT_EQ(NilaiPerPoin(*ctx), c.nilai);
    }
    // Without a value per point the points go for nothing, and are still used up.
    sql("DELETE FROM configuration WHERE kode IN ('LevelPoinYangBisaCair', 'NilaiPerPoin');");
    // With both settings gone, all 800 points are cashed at 0 each. The counter resets, the
    // deposit stays at 100000, and a zero-amount ledger row is still written.
    SistemPoin(*ctx, "r1@p2p", "R1", "NC");
    EXPECT_EQ(hit("R1"), 0);
    EXPECT_EQ(deposit("R1"), 100000);
    EXPECT_EQ(count("transaksi", "kode_transaksi = 'POIN' AND harga_beli = 0"), 1u);
}

TEST_F(PointsTest, GivingPoints) {
    // Giving 100 of R1's 800 leaves R1 with 700 and R2 with 400. The giver's reply shows the
    // giver's deposit after Rp., and the receiver is told the before and after counts.
    JualPoin(*ctx, "r1@p2p", "R1", "r2@p2p", "100");
    EXPECT_EQ(hit("R1"), 700);
    EXPECT_EQ(hit("R2"), 400);
    EXPECT_THAT(replies("r1@p2p"), ElementsAre("100/700 ke R2 Rp.100,000 " + std::string(kNow)));
    EXPECT_THAT(replies("r2@p2p"), ElementsAre("BERHASIL!! Transfer POIN dari:[R1] Sebesar[100], POIN Awal Anda:[300], "
                                               "POIN Anda Sekarang:[400] " + std::string(kNow)));
    // A gift moves no money: the deposit before equals the deposit after, and the amount is 0.
    EXPECT_THAT(ledger("JUALPOIN"), ElementsAre("R1|-|-|100000|100000|0|0|0|1|REQUEST TRANSFER 100 POIN dari "
                                                "[R1@p:(700)] to [R2@p:(400)] di Terminal #5"));

    // A target without a counter row gets one holding the gift; "NC" gives everything.
    JualPoin(*ctx, "r2@p2p", "R2", "r3@p2p", "NC");
    // R3 had no counter row, so it starts from 0 and ends with R2's full 400.
    EXPECT_EQ(hit("R2"), 0);
    EXPECT_EQ(scalar("SELECT pesan_terakhir FROM reseller_log WHERE kode_reseller = 'R2'"), "Reset Done");
    EXPECT_EQ(hit("R3"), 400);
    EXPECT_THAT(replies("r3@p2p"), ElementsAre("BERHASIL!! Transfer POIN dari:[R2] Sebesar[400], POIN Awal Anda:[0], "
                                               "POIN Anda Sekarang:[400] " + std::string(kNow)));
}

TEST_F(PointsTest, GivingRefusals) {
    const std::string saldo = "Saldo ANDA Rp.100000";
    struct Case {
        const char* tujuan;
        const char* jumlah;
        std::string reply;
    };
    const Case cases[] = {
        {"r9@p2p", "100", "Nomer Tujuan r9@p2p Salah coba diteliti lagi " + std::string(kNow)},
        {"r2@p2p", "801", "Total POIN anda cuma:(800) Tidak bisa Transfer Poin Sebesar:(801), Terimakasih... " + saldo},
        {"r2@p2p", "99", "Total Poin Anda:[99], TRANSFER POIN GAGAL (Minimal Transfer 100 POIN), Terimakasih... " + saldo},
        {"r1@p2p", "100", "Transfer POIN:[100] DITOLAK!, Jeruk Minum Jeruk DETECTION... " + saldo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jumlah);
        sql("DELETE FROM job_quenue;");
        JualPoin(*ctx, "r1@p2p", "R1", c.tujuan, c.jumlah);
        EXPECT_THAT(replies("r1@p2p"), ElementsAre(c.reply));
    }
    EXPECT_EQ(hit("R1"), 800);
    EXPECT_EQ(hit("R2"), 300);
    EXPECT_EQ(count("transaksi"), 0u);
}

TEST_F(PointsTest, GiftsBothWaysAtOnceKeepEveryPoint) {
    OtherTerminal other(home);
    constexpr int kEach = 30;
    // Both counters start high enough that 30 gifts each way never run short.
    sql("UPDATE reseller_log SET hit = 100000 WHERE kode_reseller IN ('R1', 'R2');");
    // Thread a gives 100 per call from this terminal while thread b gives 150 per call from the
    // other, so both counters change in both directions at once.
    std::thread a([&] {
        for (int i = 0; i < kEach; ++i) JualPoin(*ctx, "r1@p2p", "R1", "r2@p2p", "100");
    });
    std::thread b([&] {
        for (int i = 0; i < kEach; ++i) JualPoin(other.ctx, "r2@p2p", "R2", "r1@p2p", "150");
    });
    a.join();
    b.join();
    // After 30 calls each, R1 ends at 100000 - 3000 + 4500 = 101500 and R2 at 98500. Any update
    // lost between the two terminals would show here.
    EXPECT_EQ(hit("R1"), 100000 - 100 * kEach + 150 * kEach);
    EXPECT_EQ(hit("R2"), 100000 + 100 * kEach - 150 * kEach);
    // One ledger row per gift, 60 in all.
    EXPECT_EQ(count("transaksi", "kode_transaksi = 'JUALPOIN'"), 2u * kEach);
}

TEST_F(PointsTest, TwoCashOutsAtOncePayOnce) {
    OtherTerminal other(home);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // Each round resets R1 to 800 points and races two full cash-outs from two terminals.
        sql("UPDATE reseller_log SET hit = 800 WHERE kode_reseller = 'R1';");
        const std::int64_t before = deposit("R1");
        std::thread a([&] { SistemPoin(*ctx, "r1@p2p", "R1", "NC"); });
        std::thread b([&] { SistemPoin(other.ctx, "r1@p2p", "R1", "NC"); });
        a.join();
        b.join();
        // Only one of the two pays: 800 x 10 = 8000 once, and the counter ends at 0.
        EXPECT_EQ(deposit("R1"), before + 8000);
        EXPECT_EQ(hit("R1"), 0);
    }
    // Ten rounds give ten POIN rows, so in every round the second cash-out wrote no ledger row.
    EXPECT_EQ(count("transaksi", "kode_transaksi = 'POIN'"), 10u);
}

} // namespace
} // namespace qovrel::test
