/*
 * Drives PurchaseProcessor's four purchase forms against a seeded database and checks what each
 * one leaves behind: the product form (TrxWithProduk), the keyword form (TrxIsi), the quick form
 * (KonversiTrx) and the M form (TrxMultiM). Each outcome is read back from three places: purchase
 * jobs in job_quenue (kode_produk other than '-'), replies in job_quenue (kode_produk '-',
 * addressed through tujuan), and the inbox log row. SetUp seeds resellers, products, group prices,
 * routes on terminal 3, prefix codes, reply templates and the opcode.ini messages that refusals
 * quote. Looped cases clear both tables first, so each check sees only its own rows. The last
 * tests cover ClsProses handing requests over, the Tunggu wait and the product lookup helpers.
 */
#include "processing/purchase.h"
#include "rules/tunggu.h"
#include "support/test_db.h"
#include "message_fixture.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

class PurchaseTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        clock.set("2026-12-13 10:00:00");
        // R2 has status 0, which the refusal test treats as the blocked reseller. Both resellers
        // are level 1 in GOLD, and the low-deposit refusal quotes 10200, which is GOLD's
        // harga_master for S10.
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, alamat, pin, status, level, kode_kelompok) "
            "VALUES ('R1', 'Ani', 100000, 'Medan', '1234', 1, 1, 'GOLD'), "
            "('R2', 'Budi', 100000, 'Medan', '1234', 0, 1, 'GOLD');");
        sql("INSERT INTO hp_reseller (kode_reseller, hp) VALUES ('R1', '0811'), ('R2', '0822');");
        // NS10 has stok 0, so the product form ignores it. NR10 has a group price but no parsing
        // row, which produces the no-route reply. V? has price 0 and carries its nominal in the
        // request.
        sql("INSERT INTO produk (kode_produk, nama_produk, harga_jual, status, stok, tipe) VALUES "
            "('S10', 'Simpati 10rb', 10500, 1, 1, 0), ('V?', 'Voucher 5rb-100rb', 0, 1, 1, 0), "
            "('X10', 'Xtra 10rb', 10500, 1, 1, 0), ('I10', 'Indo 10rb', 10500, 1, 1, 0), "
            "('NR10', 'Tanpa rute', 10500, 1, 1, 0), ('NS10', 'Bukan stok', 10500, 1, 0, 0);");
        sql("INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga, harga_master, harga_dealer) VALUES "
            "('GOLD', 'S10', 0, 10400, 10200, 10300), ('GOLD', 'V?', 0, 100, 100, 100), "
            "('GOLD', 'X10', 0, 10400, 10200, 10300), ('GOLD', 'I10', 0, 10400, 10200, 10300), "
            "('GOLD', 'NR10', 0, 10400, 10200, 10300);");
        sql("INSERT INTO terminal (terminal, modul, status) VALUES (3, 'GSM', 1);");
        // Every route points at terminal 3, which appears as the job's terminal and the inbox
        // line_out. In cmd, <tujuan> takes the destination and #<n> takes the tag; the #-part is
        // dropped when the request has no tag.
        sql("INSERT INTO parsing (kode_produk, terminal, active, prioritas, harga_beli, harga_jual, cmd, target) VALUES "
            "('S10', 3, 1, 1, 10000, 10500, 'S10.<tujuan>#<n>', '-'), "
            "('V?', 3, 1, 1, 0, 0, 'V<?denom>.<tujuan>#<n>', '-'), "
            "('X10', 3, 1, 1, 10000, 10500, 'X10.<tujuan>', '-'), "
            "('I10', 3, 1, 1, 10000, 10500, 'I10.<tujuan>', '-');");
        // The keyword form looks up the destination's prefix here to get the letter, and the
        // nominal word completes the code: 0812 with 10 gives S10.
        sql("INSERT INTO tarsim_kode (hlr, kode) VALUES ('0812', 'S'), ('4567', 'X'), ('0856', 'I');");
        // LastTRXID feeds the first field of each trx_id; a purchase after 41 uses 42 and stores
        // 42 back.
        sql("INSERT INTO configuration (kode, parsing, level) VALUES ('LastTRXID', '41', 2), "
            "('PembatalanTransaksi', 'Batal <produk> ke <tujuan>', 2), ('UserTidakDikenal', 'PIN salah', 2), "
            "('DepositTidakCukup', 'Saldo kurang untuk <produk> <harga>', 2), "
            "('BatasanTransaksiInProgress', 'Masih antri <produk> ke <tujuan>', 2), "
            "('ResellerInaktif', 'Anda diblokir', 2);");
        // Pesan1 answers a malformed quick form and Pesan4 answers a missing route. The 061 entry
        // under Kode Prefix makes 061 an area prefix for the keyword form.
        writeProgramFile("opcode.ini", "[Pesan]\r\nPesan1=Format salah\r\nPesan4=Produk <produk> ke <tujuan> belum "
                                       "tersedia #<trxid>\r\n[Kode Prefix]\r\n061=1\r\n");
    }

    struct Job {
        std::string kodeProduk, tujuan, pesan, kodeReseller, hpReseller, lineGate, terminal, trxId;
        bool operator==(const Job&) const = default;
    };
    // Returns purchase jobs only, in insertion order, with every column as text so whole rows can
    // be compared with ==.
    std::vector<Job> jobs() {
        std::vector<Job> out;
        for (const Row& r : db.query("SELECT kode_produk, tujuan, pesan, kode_reseller, hp_reseller, line_gate, "
                                     "terminal, trx_id FROM job_quenue WHERE kode_produk <> '-' ORDER BY id"))
            out.push_back({r.text(std::size_t{0}), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6),
                           r.text(7)});
        return out;
    }
    struct Inbox {
        std::string pengirim, pesan, status, terminal, kdrs, trxid, lineOut;
        bool operator==(const Inbox&) const = default;
    };
    std::vector<Inbox> inbox() {
        std::vector<Inbox> out;
        for (const Row& r :
             db.query("SELECT pengirim, pesan, status, terminal, kdrs, trxid, line_out FROM inbox ORDER BY id"))
            out.push_back({r.text(std::size_t{0}), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6)});
        return out;
    }
    // Replies are job_quenue rows with kode_produk '-', addressed to the sender through tujuan;
    // the default number is R1's.
    std::vector<std::string> replies(const std::string& to = "0811") {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT pesan FROM job_quenue WHERE kode_produk = '-' AND tujuan = ? ORDER BY id",
                                     {to}))
            out.push_back(r.text("pesan"));
        return out;
    }
    // Called between looped cases so each case is checked against only the rows of its own
    // request.
    void clearRows() {
        sql("DELETE FROM job_quenue;");
        sql("DELETE FROM inbox;");
    }

    // Built on the fixture's context, so changes a test makes to rt or the clock reach the
    // processor.
    PurchaseProcessor purchase{*ctx};
};

TEST_F(PurchaseTest, ProductFormBecomesAJobAndAnInboxRow) {
    struct Case {
        const char* text;
        const char* kode;
        const char* pesan;
        const char* trxId;
        const char* inboxText;
        const char* tag;
    };
    for (const Case& c : {
             // In trx_id "42#5#0", 42 is the counter 41 plus one, 5 is the value also stored as
             // line_gate, and 0 is the nominal of a fixed product; the V? cases carry 25000 there.
             // The inbox keeps the text as sent, while the job message comes from the route's cmd
             // template.
             Case{"S10.081234567890.1234.7", "S10", "S10.081234567890#7", "42#5#0", "S10.081234567890.1234.7", "7"},
             Case{"S10 081234567890 1234", "S10", "S10.081234567890", "42#5#0", "S10.081234567890.1234", ""},
             // a tag equal to the PIN is no tag; dashes leave the destination
             Case{"S10.0812-3456-7890.1234.1234", "S10", "S10.081234567890", "42#5#0", "S10.0812-3456-7890.1234.1234",
                  ""},
             Case{"V?25000.081234567890.1234.7", "V?", "V25000.081234567890#7", "42#5#25000",
                  "V?25000.081234567890.1234.7", "7"},
             // a code whose stem has an open product is that product with the code's number as nominal
             Case{"V25000.081234567890.1234", "V?", "V25000.081234567890", "42#5#25000", "V25000.081234567890.1234", ""},
         }) {
        SCOPED_TRACE(c.text);
        clearRows();
        // LastTRXID is reset before every case, so each case expects trx_id 42.
        sql("UPDATE configuration SET parsing = '41' WHERE kode = 'LastTRXID';");
        EXPECT_TRUE(purchase.TrxWithProduk("R1", "0811", c.text, 2));
        EXPECT_EQ(jobs(), (std::vector<Job>{{c.kode, "081234567890", c.pesan, "R1", "0811", "5", "3", c.trxId}}));
        EXPECT_EQ(inbox(), (std::vector<Inbox>{{"R1@0811", c.inboxText, "1", "5", "R1", c.tag, "3"}}));
        EXPECT_TRUE(replies().empty());
    }
    // The counter ends at 42 because every case restarted it from 41.
    EXPECT_EQ(scalar("SELECT parsing FROM configuration WHERE kode = 'LastTRXID'"), "42");
    EXPECT_EQ(purchase.DayStart(), "2026-12-13 00:00:00");
    EXPECT_EQ(purchase.DayEnd(), "2026-12-13 23:59:59");
    // the console shows the request without its PIN
    EXPECT_TRUE(console.contains("R1DENGAN KODE:: S10.081234567890.***.7"));
    // A trailing tag equal to the PIN is masked as well, so both last fields read ***. The check
    // that follows confirms that ".1234" never reaches the console.
    EXPECT_TRUE(console.contains("R1DENGAN KODE:: S10.0812-3456-7890.***.***"));
    EXPECT_FALSE(console.contains(".1234"));
}

TEST_F(PurchaseTest, OpenDenominationOutsideItsRangeIsRefused) {
    struct Case {
        const char* text;
        const char* reply;
    };
    // The limits 5000 and 100000 appear only in the refusal text. "V?" with no digits is read as
    // nominal 0 and refused as too small. A refused request writes neither a job nor an inbox row.
    for (const Case& c :
         {Case{"V25.081234567890.1234", "GAGAL!!!, Transaksi Produk:(V?25), No/id:(081234567890) Tidak Valid, Reason: "
                                        "Nominal Terlalu Kecil! Minimal (5000) [2026-12-13 10:00:00]"},
          Case{"V?200000.081234567890.1234", "GAGAL!!!, Transaksi Produk:(V?200000), No/id:(081234567890) Tidak Valid, "
                                             "Reason: Nominal Terlalu Besar! Maximal (100000) [2026-12-13 10:00:00]"},
          Case{"V?.081234567890.1234", "GAGAL!!!, Transaksi Produk:(V?0), No/id:(081234567890) Tidak Valid, Reason: "
                                       "Nominal Terlalu Kecil! Minimal (5000) [2026-12-13 10:00:00]"}}) {
        SCOPED_TRACE(c.text);
        clearRows();
        EXPECT_TRUE(purchase.TrxWithProduk("R1", "0811", c.text, 2));
        EXPECT_EQ(replies(), std::vector<std::string>{c.reply});
        EXPECT_TRUE(jobs().empty());
        EXPECT_TRUE(inbox().empty());
    }
}

TEST_F(PurchaseTest, TextsThatAreNotTheProductFormAreLeftToTheEntry) {
    struct Case {
        const char* member;
        const char* text;
    };
    for (const Case& c : {Case{"R1", "S10.0812"}, Case{"R1", "S10.0812.1234.7.8"}, Case{"R1", "ISI 0812 10 1234 7"},
                          Case{"R1", "ZZ10.0812.1234"}, Case{"R1", "NS10.0812.1234"}, Case{"NC", "S10.0812.1234"}}) {
        SCOPED_TRACE(c.text);
        // False means the product form does not apply, and nothing is written, so another handler
        // can take the text. The cases are: too few or too many dot fields, the keyword form, an
        // unknown code, a product with stok 0, and the unknown reseller NC.
        EXPECT_FALSE(purchase.TrxWithProduk(c.member, "0811", c.text, 2));
    }
    EXPECT_EQ(count("job_quenue"), 0u);
    EXPECT_EQ(count("inbox"), 0u);
}

TEST_F(PurchaseTest, ProductFormRefusalsEachSendOneReplyAndWriteNoJob) {
    // blocked reseller: the console says why
    EXPECT_TRUE(purchase.TrxWithProduk("R2", "0822", "S10.081234567890.1234", 2));
    EXPECT_TRUE(console.contains("R2 Trx dengan KODE Ditolak karena (R2) Diblokir: S10.081234567890.***"));
    EXPECT_EQ(replies("0822"), std::vector<std::string>{"Anda diblokir"});

    // The PIN 9999 does not match R1's 1234, so the reply is the UserTidakDikenal text.
    EXPECT_TRUE(purchase.TrxWithProduk("R1", "0811", "S10.081234567890.9999", 2));
    EXPECT_EQ(replies(), std::vector<std::string>{"PIN salah"});
    clearRows();

    // product disturbed / closed: reply and the "DITOLAK" inbox row
    for (const auto& [status, prefix] : {std::pair{2, "(PRODUK GANGGUAN) "}, std::pair{0, "(PRODUK CLOSE) "}}) {
        SCOPED_TRACE(status);
        clearRows();
        sql("UPDATE produk SET status = " + std::to_string(status) + " WHERE kode_produk = 'S10';");
        EXPECT_TRUE(purchase.TrxWithProduk("R1", "0811", "S10.081234567890.1234.4", 2));
        EXPECT_EQ(replies(), std::vector<std::string>{std::string(prefix) + "Batal S10 ke 081234567890"});
        EXPECT_EQ(inbox(), (std::vector<Inbox>{{"R1@0811", "DITOLAK S10.081234567890.1234.4", "1", "5", "R1", "4", "0"}}));
        EXPECT_TRUE(jobs().empty());
    }
    sql("UPDATE produk SET status = 1 WHERE kode_produk = 'S10';");

    clearRows();
    // NR10 has no parsing row, so the reply is Pesan4 filled with the product, the destination and
    // the tag 7 as <trxid>.
    EXPECT_TRUE(purchase.TrxWithProduk("R1", "0811", "NR10.081234567890.1234.7", 2));
    EXPECT_EQ(replies(), std::vector<std::string>{"Produk NR10 ke 081234567890 belum tersedia #7"});

    clearRows();
    // A deposit equal to the price 10200 is still refused: the deposit must exceed the price.
    sql("UPDATE reseller SET deposit = 10200 WHERE kode_reseller = 'R1';");
    EXPECT_TRUE(purchase.TrxWithProduk("R1", "0811", "S10.081234567890.1234", 2));
    EXPECT_EQ(replies(), std::vector<std::string>{"Saldo kurang untuk S10 10200"});
    sql("UPDATE reseller SET deposit = 100000 WHERE kode_reseller = 'R1';");

    clearRows();
    // This rule takes products matched by "s" offline from 08:00 to 17:00. At 10:00 the reply
    // counts 08:00 minus 10:00 = -120 minutes.
    rt.timeOfflineProduk = "08:00s/d17:00->s;";
    EXPECT_TRUE(purchase.TrxWithProduk("R1", "0811", "S10.081234567890.1234", 2));
    ASSERT_EQ(replies().size(), 1u);
    EXPECT_EQ(replies()[0].rfind("(-120) Maaf TRX Produk S10.081234567890 Sedang CLOSE/OFFLINE", 0), 0u);
    EXPECT_TRUE(jobs().empty());
    EXPECT_TRUE(inbox().empty());
}

TEST_F(PurchaseTest, ARequestStillQueuedIsNotQueuedTwice) {
    // While the first S10 job to 081234567890 waits in the queue, a second product form with a tag
    // and a keyword form for the same product and destination each get BatasanTransaksiInProgress,
    // and neither adds a job.
    EXPECT_TRUE(purchase.TrxWithProduk("R1", "0811", "S10.081234567890.1234", 2));
    EXPECT_TRUE(purchase.TrxWithProduk("R1", "0811", "S10.081234567890.1234.2", 2));
    std::string number = "0811", text = "ISI 081234567890 10 1234 3";
    purchase.TrxIsi("R1", number, text, 2);
    EXPECT_EQ(jobs().size(), 1u);
    EXPECT_EQ(replies(), (std::vector<std::string>{"Masih antri S10 ke 081234567890", "Masih antri S10 ke 081234567890"}));
}

TEST_F(PurchaseTest, KeywordFormFindsTheProductFromTheDestinationPrefix) {
    struct Case {
        const char* number;
        const char* text;
        const char* kode;
        const char* tujuan;
        const char* pesan;
        const char* inboxText;
        const char* tag;
    };
    for (const Case& c : {
             Case{"0811", "ISI 081234567890 10 1234", "S10", "081234567890", "S10.081234567890",
                  "ISI 081234567890 10 1234", ""},
             Case{"+62811", "ISI +6281234567890 10 1234 5", "S10", "081234567890", "S10.081234567890#5",
                  "ISI 081234567890 10 1234 5", "5"},
             // 061 is a three-digit area prefix with a "Kode Prefix" entry: the code comes from the digits after it
             Case{"0811", "ISI 0614567890 10 1234", "X10", "0614567890", "X10.0614567890", "ISI 0614567890 10 1234",
                  ""},
             // 0856 has no entry: the four-digit prefix itself
             Case{"0811", "ISI 085612345678 10 1234", "I10", "085612345678", "I10.085612345678",
                  "ISI 085612345678 10 1234", ""},
         }) {
        SCOPED_TRACE(c.text);
        clearRows();
        // TrxIsi takes number and text by reference and rewrites them in place: +62 becomes 0 in
        // both, and the inbox stores the rewritten text.
        std::string number = c.number, text = c.text;
        purchase.TrxIsi("R1", number, text, 2);
        EXPECT_EQ(number, "0811");
        EXPECT_EQ(text, c.inboxText);
        ASSERT_EQ(jobs().size(), 1u);
        const Job job = jobs()[0];
        EXPECT_EQ(job.kodeProduk, c.kode);
        EXPECT_EQ(job.tujuan, c.tujuan);
        EXPECT_EQ(job.pesan, c.pesan);
        EXPECT_EQ(job.hpReseller, "0811");
        EXPECT_EQ(job.terminal, "3");
        EXPECT_EQ(inbox(), (std::vector<Inbox>{{"R1@0811", c.inboxText, "1", "5", "R1", c.tag, "3"}}));
        EXPECT_TRUE(replies().empty());
    }
}

TEST_F(PurchaseTest, KeywordFormRefusals) {
    // no product for the prefix: the no-route reply
    std::string number = "0811", text = "ISI 089912345678 10 1234 6";
    // 0899 has no tarsim_kode row, so no code is built and Pesan4's <produk> stays empty, leaving
    // two spaces in "Produk  ke".
    purchase.TrxIsi("R1", number, text, 2);
    EXPECT_EQ(replies(), std::vector<std::string>{"Produk  ke 089912345678 belum tersedia #6"});
    clearRows();

    // the same product and destination within the minute (tagged, so the 12-hour test is skipped)
    db.execute("INSERT INTO transaksi (kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, "
               "kode_reseller, hp_reseller, terminal, status, sn) VALUES ('1', ?, ?, 'S10', '081234567890', 'R1', "
               "'0811', 3, 1, 'SN5')",
               {"2026-12-13 09:59:40", "2026-12-13 09:59:40"});
    // The earlier success at 09:59:40 is 20 s before the clock's 10:00:00, so it falls inside the
    // minute. The reply shows its time as dd-mm-yy hh:mm, its status 1 as SUKSES, and its SN.
    text = "ISI 081234567890 10 1234 9";
    purchase.TrxIsi("R1", number, text, 2);
    ASSERT_EQ(replies().size(), 1u);
    EXPECT_EQ(replies()[0], "Trx (S10.081234567890) SUDAH TERJADI, Pada {13-12-26 09:59=Status:SUKSES, SN:SN5} PROTEX "
                            "1-Menit Silahkan diulang kembali nanti @2026-12-13 10:00:00");
    EXPECT_TRUE(jobs().empty());

    // too few words: nothing at all
    clearRows();
    // Without the PIN word the text is dropped silently: no job and no reply.
    text = "ISI 081234567890 10";
    purchase.TrxIsi("R1", number, text, 2);
    EXPECT_EQ(count("job_quenue"), 0u);
}

TEST_F(PurchaseTest, QuickFormWithTwoPairsSpendsTheDepositByTablePrices) {
    sql("UPDATE reseller SET deposit = 25000 WHERE kode_reseller = 'R1';");
    const auto tick = clock.tickMs();
    // The quick form is destination/nominal pairs followed by the PIN. Each pair is checked
    // against HargaNominal's table price rather than the group price.
    purchase.KonversiTrx("R1", "0811", "081234567890 10 081298765432 20 1234", 2);
    // 10350 fits into 25000; 20100 does not fit into the 14650 left
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0].tujuan, "081234567890");
    EXPECT_EQ(replies(), std::vector<std::string>{"Request Untuk ISI 081298765432 20 TIDAK DIPROSES Coba di ulangi lagi.."});
    // The single log line is under the label "Terminal #2", matching the last argument. It shows
    // the PIN masked and the refused pair.
    const auto lines = logLines("Terminal #2");
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("R1 Konversi Trx [081234567890 10 081298765432 20 ***][Ditolak:ISI 081298765432 20 ***:Saldo "
                            "LIMIT]"),
              std::string::npos);
    // the wait before each request went through the event loop, not the wall clock
    EXPECT_GT(pump.yields, 0);
    EXPECT_GE(clock.tickMs() - tick, 1000u);
}

TEST_F(PurchaseTest, QuickFormRefusesADepositEqualToTheTablePrice) {
    sql("UPDATE reseller SET deposit = 10350 WHERE kode_reseller = 'R1';");
    // A deposit of 10350 equals HargaNominal("10"), so the first pair is refused. The second pair
    // is refused too, because the deposit has not changed.
    purchase.KonversiTrx("R1", "0811", "081234567890 10 081298765432 10 1234", 2);
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(replies(), (std::vector<std::string>{"Request Untuk ISI 081234567890 10 TIDAK DIPROSES Coba di ulangi lagi..",
                                                   "Request Untuk ISI 081298765432 10 TIDAK DIPROSES Coba di ulangi lagi.."}));
}

TEST_F(PurchaseTest, QuickFormSingleRequestShortTextAndSwitchedOffCombo) {
    // The tag 8 after the PIN reaches the job as #8, and the inbox stores the request rewritten in
    // keyword form.
    purchase.KonversiTrx("R1", "0811", "081234567890 10 1234 8", 2);
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0].pesan, "S10.081234567890#8");
    EXPECT_EQ(inbox()[0].pesan, "ISI 081234567890 10 1234 8");
    clearRows();
    // Without a PIN, the quick form gets the Pesan1 reply.
    purchase.KonversiTrx("R1", "0811", "081234567890 10", 2);
    EXPECT_EQ(replies(), std::vector<std::string>{"Format salah"});
    clearRows();
    // With TrxMultiOff set, any text with several pairs is refused before any pair is tried.
    rt.TrxMultiOff = 1;
    purchase.KonversiTrx("R1", "0811", "081234567890 10 081298765432 10 1234", 2);
    EXPECT_EQ(replies(), std::vector<std::string>{
                             "Maaf Transaksi multi combo Sedang OFF(Gangguan), Coba Transaksi Seperti Biasanya"});
    EXPECT_TRUE(jobs().empty());
}

TEST_F(PurchaseTest, MFormQueuesEveryPart) {
    // The M form separates parts with dots; each part is M plus a destination and a nominal, and
    // the PIN comes last. Each part takes its own counter value (42, then 43) and is logged to the
    // inbox in keyword form.
    purchase.TrxMultiM("R1", "0811", "M081234567890 10.M081298765432 10.1234", 2);
    const auto queued = jobs();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].tujuan, "081234567890");
    EXPECT_EQ(queued[1].tujuan, "081298765432");
    EXPECT_EQ(queued[0].trxId, "42#5#0");
    EXPECT_EQ(queued[1].trxId, "43#5#0");
    EXPECT_EQ(inbox()[1].pesan, "ISI 081298765432 10 1234");
    EXPECT_GT(pump.yields, 2 + 4);
}

TEST_F(PurchaseTest, TheMessageProcessorHandsEveryFormOver) {
    RecordingServices services;
    // ClsProses accepts the product form in TrxWithProduk and returns false for keyword text.
    // ProsesSMSmasuk then handles the keyword and quick forms, so all three requests end as jobs
    // with inbox rows.
    ClsProses proses(*ctx, purchase, services);
    EXPECT_TRUE(proses.TrxWithProduk("R1", "0811", "S10.081234567890.1234.1", 2));
    EXPECT_FALSE(proses.TrxWithProduk("R1", "0811", "ISI 081234567891 10 1234", 2));
    proses.ProsesSMSmasuk("R1", "0811", "ISI 081234567891 10 1234", "2026-12-13 10:00:00", 1, 2);
    proses.ProsesSMSmasuk("R1", "0811", "081234567892 10 1234", "2026-12-13 10:00:00", 1, 2);
    const auto queued = jobs();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].pesan, "S10.081234567890#1");
    EXPECT_EQ(queued[1].pesan, "S10.081234567891");
    EXPECT_EQ(queued[2].pesan, "S10.081234567892");
    EXPECT_EQ(count("inbox", "pengirim = 'R1@0811'"), 3u);
    EXPECT_TRUE(replies().empty());
}

TEST_F(PurchaseTest, TungguYieldsUntilTheTickCounterReachesTheEnd) {
    const auto start = clock.tickMs();
    // A 2-second wait yields to the event loop 20 times while the fixture's tick counter moves
    // 2000 ms.
    Tunggu(*ctx, 2);
    EXPECT_EQ(pump.yields, 20);
    EXPECT_EQ(clock.tickMs() - start, 2000u);
    Tunggu(*ctx, 0);
    EXPECT_EQ(pump.yields, 21); // yields once even when there is nothing to wait for
}

TEST_F(PurchaseTest, ProductLookups) {
    std::string nama;
    // CekProdukStok returns the product name through its reference argument; NS10, with stok 0,
    // gives false.
    EXPECT_TRUE(purchase.CekProdukStok("V?", nama));
    EXPECT_EQ(nama, "Voucher 5rb-100rb");
    EXPECT_FALSE(purchase.CekProdukStok("NS10", nama));
    // CekTipeProduk is true only once tipe is 1; an unknown code gives false.
    EXPECT_FALSE(purchase.CekTipeProduk("S10"));
    sql("UPDATE produk SET tipe = 1 WHERE kode_produk = 'S10';");
    EXPECT_TRUE(purchase.CekTipeProduk("S10"));
    EXPECT_FALSE(purchase.CekTipeProduk("NONE"));

    double maks = -1, min = -1;
    // RentangNominal writes the upper bound into its first output and the lower into its second,
    // taken from an "a-b" in the name. Decimals are kept, and a name without numbers gives 0 and
    // 0.
    PurchaseProcessor::RentangNominal("Pulsa 5000-1000000", maks, min);
    EXPECT_EQ(min, 5000);
    EXPECT_EQ(maks, 1000000);
    PurchaseProcessor::RentangNominal("Token 2.5-10 kali", maks, min);
    EXPECT_EQ(min, 2.5);
    EXPECT_EQ(maks, 10);
    PurchaseProcessor::RentangNominal("Tanpa angka", maks, min);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(maks, 0);
    // The table maps "10" to 10350 and "5rb" to 5350, while "40" comes back unchanged as 40.
    EXPECT_EQ(PurchaseProcessor::HargaNominal("10"), 10350);
    EXPECT_EQ(PurchaseProcessor::HargaNominal("5rb"), 5350);
    EXPECT_EQ(PurchaseProcessor::HargaNominal("40"), 40);
}

} // namespace
} // namespace qovrel::test
