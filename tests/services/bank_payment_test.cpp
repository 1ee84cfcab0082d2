/*
 * Tests the cancellation and confirmation handlers for a waiting bank payment against a real
 * database. The base fixture provides reseller R1, whose deposit the class comment puts at
 * 100,000. SetUp adds the two "not found" reply templates and files a waiting payment of 50,000
 * under code 777. Each test calls the handlers with the fixture's context, or in one test a second
 * terminal's context as well. It then checks the deposit, the payment row, the queued jobs and the
 * replies. kNow is the time stamped into every expected reply.
 */
#include "services/bank_payment.h"

#include "services/money_fixture.h"
#include "../rules/other_terminal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kNow = "2026-12-13 10:00:00";

// R1 paid 50,000 (payment code 777) this morning; the deposit was taken then (100,000 after
// 150,000) and has moved since (now 100,000 + whatever the test sets).
class BankPaymentTest : public ResellerMoneyTest {
protected:
    void SetUp() override {
        ResellerMoneyTest::SetUp();
        // Both templates fill <kode> and <datetime>. They are the answer whenever the handler
        // finds no waiting payment for the sender's code.
        sql("INSERT INTO configuration (kode, parsing, level) VALUES "
            "('JawabanSmsBukopinOK', 'OK <kode> tidak ada <datetime>', 2), "
            "('JawabanSmsBukopinBATAL', 'BATAL <kode> tidak ada <datetime>', 2);");
        // The row has status 2, 150,000 before, 100,000 after and harga_beli 50,000. A refund adds
        // that harga_beli to the deposit.
        payment("777", "2026-12-13 08:00:00");
        // With this switch on, a cancellation also returns harga_beli to the deposit. The second
        // test turns it off to show the row changing alone.
        rt.potongDepositDiAwal = 1;
    }
    void payment(const std::string& kode, const std::string& when, const std::string& reseller = "R1") {
        db.execute("INSERT INTO transaksi (kode_transaksi, datetime_transaksi, kode_produk, tujuan, kode_reseller, "
                   "deposit_awal, deposit_akhir, harga_beli, status, keterangan) VALUES (?, ?, 'BKPN', ?, ?, 150000, "
                   "100000, 50000, 2, 'menunggu')",
                   {"bkpn-" + kode, when, kode, reseller});
    }
    // Returns "before|after|status|remark" of the oldest row for that code, which is the shape
    // every row assertion compares against.
    std::string paymentRow(const std::string& kode) {
        return scalar("SELECT CONCAT_WS('|', deposit_awal, deposit_akhir, status, keterangan) FROM transaksi WHERE "
                      "kode_transaksi = 'bkpn-" + kode + "' ORDER BY id LIMIT 1");
    }
};

TEST_F(BankPaymentTest, CancellationRefundsOntoTheCurrentDepositOnce) {
    // 80,000 + 50,000 gives the expected 130,000. The row is rewritten with the deposit around the
    // refund (80000 and 130000), status 0, and the reply text as its remark.
    sql("UPDATE reseller SET deposit = 80000 WHERE kode_reseller = 'R1';"); // moved since the payment
    SmsBukopinBATAL(*ctx, "R1", "r1@p2p", "777");
    const std::string text = "Pembatalan Pembayaran Kode (777) Telah Berhasil " + std::string(kNow);
    EXPECT_EQ(deposit("R1"), 130000);
    EXPECT_EQ(paymentRow("777"), "80000|130000|0|" + text);
    // The row is no longer waiting, so the BATAL template from SetUp answers and the deposit stays
    // at 130,000.
    SmsBukopinBATAL(*ctx, "R1", "r1@p2p", "777");
    EXPECT_EQ(deposit("R1"), 130000);
    EXPECT_THAT(replies("r1@p2p"), ElementsAre(text, "BATAL 777 tidak ada " + std::string(kNow)));
}

TEST_F(BankPaymentTest, CancellationWithoutTheDepositSwitchChangesOnlyTheRow) {
    // The row still gets status 0 and the remark, but its 150000|100000 amounts and the deposit
    // are left as filed.
    rt.potongDepositDiAwal = 0;
    SmsBukopinBATAL(*ctx, "R1", "r1@p2p", "777");
    EXPECT_EQ(deposit("R1"), 100000);
    EXPECT_EQ(paymentRow("777"), "150000|100000|0|Pembatalan Pembayaran Kode (777) Telah Berhasil " + std::string(kNow));
}

TEST_F(BankPaymentTest, OnlyTodaysWaitingPaymentOfTheSenderCounts) {
    // Each extra code fails one condition. 888 was filed yesterday, 999 belongs to R2, and 000 was
    // never filed.
    payment("888", "2026-12-12 23:59:59");
    payment("999", "2026-12-13 09:00:00", "R2");
    for (const char* kode : {"888", "999", "000"}) {
        SmsBukopinBATAL(*ctx, "R1", "r1@p2p", kode);
        SmsBukopinOK(*ctx, "R1", "r1@p2p", kode, 5);
    }
    EXPECT_THAT(replies("r1@p2p"), ElementsAre(HasSubstr("BATAL 888"), HasSubstr("OK 888"), HasSubstr("BATAL 999"),
                                               HasSubstr("OK 999"), HasSubstr("BATAL 000"), HasSubstr("OK 000")));
    // 777, 888 and 999 all keep status 2. Neither handler touched a row it should not own.
    EXPECT_EQ(count("transaksi", "status = 2"), 3u);
    EXPECT_EQ(deposit("R1"), 100000);
    EXPECT_EQ(count("job_quenue", "kode_produk <> '-'"), 0u);
}

TEST_F(BankPaymentTest, TwoCancellationsAtOnceRefundOnce) {
    // A second terminal with its own context and switch races the fixture's context. Each of the
    // ten rounds uses a fresh code, so exactly one of the two cancellations may add the 50,000.
    OtherTerminal other(home);
    other.rt.potongDepositDiAwal = 1;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const std::string kode = "R" + std::to_string(round);
        payment(kode, "2026-12-13 09:00:00");
        const std::int64_t before = deposit("R1");
        std::thread a([&] { SmsBukopinBATAL(*ctx, "R1", "r1@p2p", kode); });
        std::thread b([&] { SmsBukopinBATAL(other.ctx, "R1", "r1@p2p", kode); });
        a.join();
        b.join();
        EXPECT_EQ(deposit("R1"), before + 50000);
    }
}

TEST_F(BankPaymentTest, ConfirmationQueuesTheAdministrativeProduct) {
    // Sets up a terminal, an open fee product, a group price and a route whose command carries
    // <kode>, <bayar> and <produk> and targets 'pusat'.
    sql("INSERT INTO terminal (terminal, modul, status) VALUES (3, 'Qovrel Bridge', 1);\n"
        "INSERT INTO produk (kode_produk, harga_jual, status, stok, tipe, kode_opr) VALUES "
        "('BKPN-ADMIN', 2300, 1, 1, 1, 'ADM');\n"
        "INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga_master, harga_dealer, harga) VALUES "
        "('UMUM', 'BKPN-ADMIN', 0, 2000, 2100, 2200);\n"
        "INSERT INTO parsing (kode_produk, terminal, active, prioritas, harga_beli, harga_jual, cmd, target) VALUES "
        "('BKPN-ADMIN', 3, 1, 1, 1800, 2500, 'BKPN.<kode>.<bayar>.<produk>', 'pusat');");
    SmsBukopinOK(*ctx, "R1", "r1@p2p", "777", 5);
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', kode_produk, tujuan, kode_reseller, terminal) FROM job_quenue "
                     "WHERE kode_produk <> '-'"),
              "BKPN-ADMIN|777|R1|3");
    // <bayar> becomes the payment's 50000, and the route target follows the '@'.
    EXPECT_THAT(scalar("SELECT pesan FROM job_quenue WHERE kode_produk <> '-'"), HasSubstr("BKPN.777.50000.BKPN-ADMIN@pusat"));
    // The 5 in the row is the terminal number given to the handler.
    EXPECT_THAT(inboxRows(), ElementsAre("R1@r1@p2p|777|1|5|R1|777|3"));
}

TEST_F(BankPaymentTest, ConfirmationStopsAtAClosedProductOrWithoutARoute) {
    sql("INSERT INTO produk (kode_produk, harga_jual, status, stok, tipe, kode_opr) VALUES "
        "('BKPN-ADMIN', 2300, 2, 1, 1, 'ADM');\n"
        "INSERT INTO configuration (kode, parsing, level) VALUES ('PembatalanTransaksi', 'TUTUP <produk>', 2);");
    writeProgramFile("opcode.ini", "[Pesan]\r\nPesan4=<produk> ke <tujuan> diproses<trxid>\r\n");
    // Product status 2 counts as closed. The inbox row gets the DITOLAK prefix and terminal 0.
    SmsBukopinOK(*ctx, "R1", "r1@p2p", "777", 5);
    EXPECT_THAT(inboxRows(), ElementsAre("R1@r1@p2p|DITOLAK 777|1|5|R1|777|0"));
    // Open product, but no terminal carries it: the transaction reply, no job.
    sql("UPDATE produk SET status = 1 WHERE kode_produk = 'BKPN-ADMIN';");
    sql("DELETE FROM job_quenue;");
    SmsBukopinOK(*ctx, "R1", "r1@p2p", "777", 5);
    // The opcode.ini Pesan4 text answers, with <trxid> left empty.
    EXPECT_THAT(replies("r1@p2p"), ElementsAre("BKPN-ADMIN ke 777 diproses"));
    EXPECT_EQ(count("job_quenue", "kode_produk <> '-'"), 0u);
    // The one inbox row is the rejected one from the first call. The second call adds none.
    EXPECT_EQ(count("inbox"), 1u);
}

} // namespace
} // namespace qovrel::test
