/*
 * Tests the guards that refuse repeated top-up requests. Each guard returns true when it refuses
 * and then queues a reply to the sender. TrxTungguQueue looks at queued jobs, CekTrx at the last
 * minute, CariStatusTRX2 at waiting transactions for a destination, and AnalisaDouble and
 * AnalisaDouble2 at a twelve-hour window for untagged texts and at the same tagged text earlier
 * today. When the inbox holds the text but no transaksi matches, they record a waiting transaksi.
 * The fixture fixes the clock at 15:00; helpers seed transaksi and inbox rows and read back the
 * replies addressed to the sender.
 */
#include "foundation/db/database_error.h"
#include "rules/duplicate_guard.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

class DuplicateGuardTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Every time window in these tests is measured from this fixed clock.
        clock.set("2026-12-13 15:00:00");
        // R1 and R10 share a prefix, so one test can check that R10's inbox rows are not taken as
        // R1's.
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, alamat, pin, status, level, kode_kelompok) "
            "VALUES ('R1', 'Ani', 100000, 'Medan', '1234', 1, 1, 'GOLD'), "
            "('R10', 'Budi', 100000, 'Medan', '9999', 1, 1, 'GOLD');");
        sql("INSERT INTO produk (kode_produk, nama_produk, harga_jual, status, stok, tipe) VALUES "
            "('S10', 'Simpati 10rb', 10500, 1, '0', 0);");
        sql("INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga, harga_master, harga_dealer, rebat, "
            "rebat_master, rebat_dealer) VALUES ('GOLD', 'S10', 0, 10400, 10200, 10300, 0, 0, 0);");
        // The in-progress refusal fills <produk> and <tujuan>, as the first test's reply shows.
        sql("INSERT INTO configuration (kode, parsing, level) VALUES "
            "('BatasanTransaksiInProgress', 'Masih antri <produk> ke <tujuan>', 2);");
        // In the expected replies, <statustrx> becomes the time, date, status and serial;
        // <nominal> becomes the product code as typed; <pin> becomes empty in the text form and
        // *** in the product form; <trxid> becomes the middle field of the transaction code.
        writeProgramFile("opcode.ini", "[Pesan]\r\nPesan2=Sudah <tujuan> <statustrx> <nominal> [<pin>] #<trxid>\r\n");
    }

    // Replies for one phone, in insertion order; kode_produk '-' separates the guards' replies
    // from the seeded queued jobs.
    std::vector<std::string> replies(const std::string& to = "0811") {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT pesan FROM job_quenue WHERE kode_produk = '-' AND tujuan = ? ORDER BY id",
                                     {to}))
            out.push_back(r.text("pesan"));
        return out;
    }
    // datetime_sms and datetime_transaksi both get when; kode defaults to '1', while tagged cases
    // pass codes such as '0#77#3', whose middle field appears as #77 in the reply.
    void transaksi(const std::string& reseller, const std::string& produk, const std::string& tujuan, int status,
                   const std::string& when, const std::string& sn = "", const std::string& kode = "1",
                   const std::string& keterangan = "", int terminal = 3) {
        db.execute("INSERT INTO transaksi (kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, "
                   "kode_reseller, hp_reseller, terminal, status, sn, keterangan) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                   {kode, when, when, produk, tujuan, reseller, "0811", terminal, status, sn, keterangan});
    }
    // kdrs is the part of pengirim before '@', or all of it when there is no '@'; line_out is the
    // value TerminalSebelumnya is expected to return for a matching text.
    void inbox(const std::string& pengirim, const std::string& pesan, const std::string& when, int lineOut = 0) {
        db.execute("INSERT INTO inbox (datetime, pengirim, pesan, status, terminal, kdrs, trxid, line_out) "
                   "VALUES (?,?,?,1,5,?,'',?)",
                   {when, pengirim, pesan, pengirim.substr(0, pengirim.find('@')), lineOut});
    }
};

// A queued job with the same product and destination refuses and replies; changing either one lets
// the request through.
TEST_F(DuplicateGuardTest, QueuedJobBlocksTheSameProductAndDestination) {
    sql("INSERT INTO job_quenue (datetime, kode_produk, tujuan, pesan, kode_reseller, hp_reseller, terminal) VALUES "
        "('2026-12-13 14:00:00', 'S10', '0812', 'x', 'R1', '0811', 3);");
    EXPECT_TRUE(TrxTungguQueue(*ctx, "0811", "S10", "0812"));
    EXPECT_EQ(replies(), std::vector<std::string>{"Masih antri S10 ke 0812"});
    EXPECT_FALSE(TrxTungguQueue(*ctx, "0811", "S20", "0812"));
    EXPECT_FALSE(TrxTungguQueue(*ctx, "0811", "S10", "0813"));

    // A job_quenue_ row counts only once rt.setQueue is set: the same call passes before the flag
    // and is refused after it.
    sql("INSERT INTO job_quenue_ (kode_produk, tujuan) VALUES ('S20', '0812');");
    EXPECT_FALSE(TrxTungguQueue(*ctx, "0811", "S20", "0812"));
    rt.setQueue = 1;
    EXPECT_TRUE(TrxTungguQueue(*ctx, "0811", "S20", "0812"));
}

TEST_F(DuplicateGuardTest, TwelveHourGuardOnUntaggedRequests) {
    // A successful S10 to 0812 at 10:00, five hours before the fixture clock.
    transaksi("R1", "S10", "0812", 1, "2026-12-13 10:00:00", "SN123");
    struct Case {
        const char* now;
        const char* text;
        bool refused;
    };
    // 21:59:59 is still refused and 22:00:00 is not, so an untagged text waits until a full 12
    // hours have passed; a trailing tag number passes at once.
    for (const Case& c : {Case{"2026-12-13 15:00:00", "ISI 0812 10 1234", true},
                          Case{"2026-12-13 15:00:00", "ISI 0812 10 1234 2", false}, // tagged: second format
                          Case{"2026-12-13 21:59:59", "ISI 0812 10 1234", true},
                          Case{"2026-12-13 22:00:00", "ISI 0812 10 1234", false}}) {
        SCOPED_TRACE(std::string(c.now) + " " + c.text);
        // Replies are cleared each round, so the size check sees only this call's reply.
        sql("DELETE FROM job_quenue;");
        clock.set(c.now);
        EXPECT_EQ(AnalisaDouble(*ctx, "R1", "0811", "S10", "0812", c.text), c.refused);
        EXPECT_EQ(replies().size(), c.refused ? 1u : 0u);
    }
    sql("DELETE FROM job_quenue;");
    clock.set("2026-12-13 15:00:00");
    ASSERT_TRUE(AnalisaDouble(*ctx, "R1", "0811", "S10", "0812", "ISI 0812 10 1234"));
    // 10:00 to 15:00 is 5 hours, leaving 7 of the 12; the refusal ends with the current clock.
    EXPECT_EQ(replies()[0], "S10.0812, SUDAH TERJADI 5jam Lalu, at:{13-12-26 10:00=Sts:SUKSES, SN:SN123} PROTECT "
                            "1x/12jam, Tunggu 7jam Lagi/Gunakan Format TRX kedua 2026-12-13 15:00:00");
}

TEST_F(DuplicateGuardTest, TwelveHourGuardOfTheProductFormReadsTheSerialFromTheReply) {
    // The sn column is empty, so the serial 7788 in the reply has to come from the "SN:" part of
    // keterangan.
    transaksi("R1", "S10", "0812", 1, "2026-12-13 12:00:00", "", "1", "Isi S10 ke 0812 BERHASIL. SN: 7788. Saldo 5");
    EXPECT_TRUE(AnalisaDouble2(*ctx, "R1", "0811", "S10", "0812", "S10.0812.1234"));
    // A fourth dot-separated field acts as the tag, so this product-form request passes, like the
    // tagged text form.
    EXPECT_FALSE(AnalisaDouble2(*ctx, "R1", "0811", "S10", "0812", "S10.0812.1234.5"));
    // A later waiting row: the second reply describes this 14:00 row as DALAM PROSES with no
    // serial, so the latest matching transaction is the one reported.
    transaksi("R1", "S10", "0812", 2, "2026-12-13 14:00:00");
    EXPECT_TRUE(AnalisaDouble2(*ctx, "R1", "0811", "S10", "0812", "S10.0812.1234"));
    const auto sent = replies();
    ASSERT_EQ(sent.size(), 2u);
    // 12:00 to 15:00 is 3 hours, so 9 are left.
    EXPECT_NE(sent[0].find("at:{13-12-26 12:00=Sts:SUKSES, SN:7788} PROTECT 1x/12jam, Tunggu 9jam"), std::string::npos);
    EXPECT_NE(sent[1].find("at:{13-12-26 14:00=Sts:DALAM PROSES} PROTECT"), std::string::npos);
}

TEST_F(DuplicateGuardTest, SameTaggedTextTwiceInADayGetsTheStatusReply) {
    // A tagged text already in today's inbox with a matching transaksi gets the Pesan2 status
    // reply; the inbox holds upper case while the request is lower case, so the match ignores
    // case.
    transaksi("R1", "S10", "0812", 1, "2026-12-13 13:05:00", "SN9", "0#77#3");
    inbox("R1@0811", "ISI 0812 10 1234 7", "2026-12-13 13:00:00", 3);
    EXPECT_TRUE(AnalisaDouble(*ctx, "R1", "0811", "S10", "0812", "isi 0812 10 1234 7"));
    EXPECT_EQ(replies(), std::vector<std::string>{"Sudah 0812 Pada jam:<13:05>, Tgl:<13-12-2026> Status: SUKSES "
                                                  "SN:<SN9>. S10 [] #77"});
    // yesterday's text does not count
    EXPECT_FALSE(AnalisaDouble(*ctx, "R1", "0811", "S10", "0812", "ISI 0812 10 1234 8"));
    inbox("R1@0811", "ISI 0812 10 1234 8", "2026-12-12 23:00:00");
    EXPECT_FALSE(AnalisaDouble(*ctx, "R1", "0811", "S10", "0812", "ISI 0812 10 1234 8"));
}

TEST_F(DuplicateGuardTest, ProductFormStatusReplyShowsTheCodeAsTypedAndNoPin) {
    // In the product form the reply keeps "s10" as typed, shows the PIN field as ***, and reads
    // status 2 as DALAM PROSES.
    transaksi("R1", "S10", "0812", 2, "2026-12-13 13:05:00", "", "0#78#3");
    inbox("R1@0811", "s10.0812.1234.7", "2026-12-13 13:00:00", 3);
    EXPECT_TRUE(AnalisaDouble2(*ctx, "R1", "0811", "S10", "0812", "s10.0812.1234.7"));
    EXPECT_EQ(replies(), std::vector<std::string>{"Sudah 0812 Pada Jam:<13:05>, Tgl:<13-12-2026> Status: DALAM PROSES "
                                                  "s10 [***] #78"});
}

// Inbox rows from R10 and R1X must not be read as R1's texts, even though their kdrs values begin
// with R1.
TEST_F(DuplicateGuardTest, AnotherResellerWhoseCodeStartsTheSameDoesNotCount) {
    transaksi("R1", "S10", "0812", 0, "2026-12-13 13:05:00");
    inbox("R10@0899", "ISI 0812 10 1234 7", "2026-12-13 13:00:00");
    inbox("R1X@0898", "ISI 0812 10 1234 7", "2026-12-13 13:00:00");
    EXPECT_FALSE(AnalisaDouble(*ctx, "R1", "0811", "S10", "0812", "ISI 0812 10 1234 7"));
    // Passing here writes no waiting transaksi row.
    EXPECT_EQ(count("transaksi"), 1u);
    inbox("R1@0811", "ISI 0812 10 1234 7", "2026-12-13 13:00:00");
    // found now, but the earlier one failed: the reseller may try again
    EXPECT_FALSE(AnalisaDouble(*ctx, "R1", "0811", "S10", "0812", "ISI 0812 10 1234 7"));
    EXPECT_TRUE(replies().empty());
    EXPECT_EQ(count("transaksi"), 1u);
}

// Without a transaksi row, an inbox text still refuses the request and is recorded as a waiting
// transaksi (status 2). With potongDepositDiAwal set, the reseller's deposit drops by the recorded
// harga_beli.
TEST_F(DuplicateGuardTest, TextWithoutTransactionIsRecordedAsWaitingAndChargedWhenDeductingAtStart) {
    sql("INSERT INTO parsing (kode_produk, terminal, active, prioritas, harga_beli, harga_jual, cmd, target) VALUES "
        "('S10', 7, '1', 1, 9900, 10500, 'x', '-');");
    sql("INSERT INTO outbox (datetime, tujuan, pesan, status, terminal, kode_produk, kode_reseller) VALUES "
        "('2026-12-13 11:00:00', '0812', 'ok', 1, 7, 'S10', 'R1');");
    inbox("R1@0811", "ISI 0812 10 1234 7", "2026-12-13 13:00:00", 4);
    rt.potongDepositDiAwal = 1;
    EXPECT_TRUE(AnalisaDouble(*ctx, "R1", "0811", "S10", "0812", "ISI 0812 10 1234 7"));
    // No transaksi matches, so the status part and trxid are empty, giving the double space and
    // the bare #.
    EXPECT_EQ(replies(), std::vector<std::string>{"Sudah 0812 Belum Diketahui  S10 [] #"});
    Result r = db.query("SELECT kode_transaksi, status, terminal, harga_beli, harga_dasar, deposit_awal, deposit_akhir, "
                        "keterangan, hp_reseller FROM transaksi");
    ASSERT_EQ(r.size(), 1u);
    const Row& row = r.front();
    EXPECT_EQ(row.text("kode_transaksi"), "1");
    EXPECT_EQ(row.integer("status"), 2);
    EXPECT_EQ(row.integer("terminal"), 7);
    EXPECT_EQ(row.integer("harga_dasar"), 9900);
    // The price itself is not fixed here, only that it is positive and that deposit_akhir and the
    // reseller's balance both equal 100000 minus it.
    const std::int64_t price = row.integer("harga_beli");
    EXPECT_GT(price, 0);
    EXPECT_EQ(row.integer("deposit_awal"), 100000);
    EXPECT_EQ(row.integer("deposit_akhir"), 100000 - price);
    EXPECT_EQ(leadingNumber(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'")), 100000 - price);
    EXPECT_EQ(row.text("keterangan"), "STATUS Transaksi Belum diketahui, Cek di In/OutBox Pesan");
    EXPECT_EQ(row.text("hp_reseller"), "0811");
}

TEST_F(DuplicateGuardTest, WaitingRecordWithoutDeductionTakesTheInboxLineThenThisTerminal) {
    inbox("R1@0811", "ISI 0812 10 1234 7", "2026-12-13 13:00:00", 4);
    // For a matching text TerminalSebelumnya returns the inbox's line_out, 4; for text that does
    // not match it falls back to this context's terminal, 5.
    EXPECT_EQ(TerminalSebelumnya(*ctx, "R1", "S10", "0812", "ISI 0812 10 1234 7"), 4);
    EXPECT_EQ(TerminalSebelumnya(*ctx, "R1", "S10", "0812", "ISI 0812 10 1234 9"), 5);
    // With no parsing row for terminal 4 the buy price reads "0", so the waiting row is recorded
    // without touching the balance.
    EXPECT_EQ(HargaBeliTerminal(*ctx, "S10", 4), "0");
    EXPECT_TRUE(AnalisaDouble(*ctx, "R1", "0811", "S10", "0812", "ISI 0812 10 1234 7"));
    EXPECT_EQ(scalar("SELECT terminal FROM transaksi"), "4");
    EXPECT_EQ(scalar("SELECT deposit_akhir FROM transaksi"), scalar("SELECT deposit_awal FROM transaksi"));
    EXPECT_EQ(leadingNumber(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'")), 100000);
}

TEST_F(DuplicateGuardTest, OneMinuteGuard) {
    // A success 30 seconds before 15:00 refuses the same reseller, product and destination;
    // another product or another reseller passes, and at 15:00:30, a full minute later, the same
    // request passes.
    transaksi("R1", "S10", "0812", 1, "2026-12-13 14:59:30", "SN1");
    EXPECT_TRUE(CekTrx(*ctx, "R1", "0811", "S10", "0812"));
    EXPECT_EQ(replies(), std::vector<std::string>{"Trx (S10.0812) SUDAH TERJADI, Pada {13-12-26 14:59=Status:SUKSES, "
                                                  "SN:SN1} PROTEX 1-Menit Silahkan diulang kembali nanti @2026-12-13 "
                                                  "15:00:00"});
    EXPECT_FALSE(CekTrx(*ctx, "R1", "0811", "S20", "0812"));
    EXPECT_FALSE(CekTrx(*ctx, "R10", "0811", "S10", "0812"));
    clock.set("2026-12-13 15:00:30");
    EXPECT_FALSE(CekTrx(*ctx, "R1", "0811", "S10", "0812"));
}

TEST_F(DuplicateGuardTest, WaitingTransactionBlocksEveryProductForTheDestination) {
    // A waiting row (status 2) to the destination blocks every product, whoever made it. 03:00:01
    // is just inside 12 hours before 15:00, and 03:00:00 falls outside. The successful row to 0813
    // blocks nothing.
    transaksi("R10", "S5", "0812", 2, "2026-12-13 03:00:01");
    transaksi("R10", "S5", "0813", 1, "2026-12-13 14:00:00");
    transaksi("R10", "S5", "0814", 2, "2026-12-13 03:00:00");
    EXPECT_TRUE(CariStatusTRX2(*ctx, "ISI 0812 10 ***", "0811", "0812"));
    EXPECT_EQ(replies(), std::vector<std::string>{"{ISI 0812 10 ***} DITOLAK, Sebelumnya Sudah ada TRANSAKSI "
                                                  "[S5.0812] Status MENUNGGU"});
    EXPECT_FALSE(CariStatusTRX2(*ctx, "ISI 0813 10 ***", "0811", "0813"));
    EXPECT_FALSE(CariStatusTRX2(*ctx, "ISI 0814 10 ***", "0811", "0814")); // 12 hours ago
}

TEST_F(DuplicateGuardTest, ADatabaseFailureIsPassedToTheRequestsEntry) {
    // A guard that could not look is no refusal: the entry ends the request on the fault.
    db.close();
    EXPECT_THROW(TrxTungguQueue(*ctx, "0811", "S10", "0812"), DatabaseError);
    EXPECT_THROW(AnalisaDouble(*ctx, "R1", "0811", "S10", "0812", "ISI 0812 10 1234"), DatabaseError);
    EXPECT_THROW(AnalisaDouble2(*ctx, "R1", "0811", "S10", "0812", "S10.0812.1234.7"), DatabaseError);
    EXPECT_THROW(CariStatusTRX2(*ctx, "ISI 0812 10 ***", "0811", "0812"), DatabaseError);
    EXPECT_THROW(CekTrx(*ctx, "R1", "0811", "S10", "0812"), DatabaseError);
    // The failing guards write no Terminal #5 log line.
    EXPECT_TRUE(logLines("Terminal #5").empty());
}

} // namespace
} // namespace qovrel::test
