/*
 * Tests the bill-payment, token and bill-total functions against a real database. SetUp seeds two
 * resellers (R1 active, R2 blocked), the message formats and reply texts, two products routed
 * through terminal 3, and one inquiry row giving customer 532100001234 a bill of 150,000. Helpers
 * read the outcome back: text replies (job rows with product '-'), product jobs, the deposit, and
 * buyer rows (terminal 0). Tests drive the handlers through bayar() or direct calls and compare
 * these views. Several tests use database triggers to inject a top-up or a failure partway through
 * a payment.
 */
#include "services/bill_payment.h"

#include "foundation/db/database_error.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

constexpr const char* kNow = "2026-12-13 10:00:00";

// Reseller R1 (deposit 500,000, PIN 1234) of group G; the bill-payment format names product,
// customer id, amount, buyer phone and PIN; ADM-PLN and PLN20 are served by terminal 3; a terminal
// looked up the bill of customer 532100001234: 150,000.
class BillTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, level, kode_kelompok) VALUES "
            "('R1', 'Ani', 500000, '1234', 1, 3, 'G'), ('R2', 'Budi', 500000, '1234', 0, 3, 'G');");
        sql("INSERT INTO hp_reseller (kode_reseller, hp) VALUES ('R1', 'r1@p2p'), ('R2', 'r2@p2p');");
        // LastTRXID 100 is the counter that gives the first job the trx_id 101.
        // MinimalJumlahTrasferDeposit 10,000 is the balance a payment must leave. The payment
        // reply row's biaya of 500 is charged after the payment.
        sql("INSERT INTO configuration (kode, parsing, level, biaya) VALUES "
            "('BayarTagihanPln', 'BAYAR.<produk>.<tujuan>.<bayar>.<hppelanggan>.<pin>', 1, 0), "
            "('MinimalJumlahTrasferDeposit', '10000', 2, 0), ('LastTRXID', '100', 2, 0), "
            "('UserTidakDikenal', 'PIN salah', 2, 0), ('ResellerInaktif', 'Diblokir', 2, 0), "
            "('PembatalanTransaksi', 'Batal <produk> ke <tujuan>', 2, 0), "
            "('DepositTidakCukup', 'Saldo kurang <produk>', 2, 0), "
            "('BalasanBayarTagihanPLN', 'Bayar <tujuan> Rp.<jumlah> oleh <reseller> (<namareseller>) sisa "
            "Rp.<deposit> <datetime>', 2, 500);");
        sql("INSERT INTO produk (kode_produk, nama_produk, harga_jual, status, stok, tipe) VALUES "
            "('ADM-PLN', 'Admin PLN', 2500, 1, 1, 1), ('PLN20', 'Token 20rb', 20700, 1, 1, 1);");
        sql("INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga_master, harga_dealer, harga) VALUES "
            "('G', 'ADM-PLN', 0, 2500, 2500, 2500), ('G', 'PLN20', 0, 20600, 20600, 20600);");
        sql("INSERT INTO terminal (terminal, modul, status) VALUES (3, 'GSM', 1);");
        sql("INSERT INTO parsing (kode_produk, terminal, active, prioritas, harga_beli, harga_jual, cmd, target) VALUES "
            "('ADM-PLN', 3, 1, 1, 2000, 2600, 'BAYAR.<produk>.<tujuan>.<bayar>.<hppelanggan>', 'pusat'), "
            "('PLN20', 3, 1, 1, 20200, 20900, 'PLN20.<idpelanggan>.<nohppelanggan>', 'pusat');");
        // This inquiry row is found both by msisdn and by its trx_id INQ1. Its leading number,
        // 150,000, is the bill total.
        sql("INSERT INTO e2e_queue (tanggal, msisdn, pesan, terminal, trx_id) VALUES "
            "('2026-12-13 09:55:00', '532100001234', '150000 TAGIHAN PLN DES', 3, 'INQ1');");
        // Pesan4 is the "no route" reply; <trxid> comes out empty in the cases below.
        writeProgramFile("opcode.ini", "[Pesan]\r\nPesan4=Tidak tersedia <produk> <tujuan>#<trxid>\r\n");
    }

    // All payments come from R1 on r1@p2p with terminal 5, which shows up in trx_ids and inbox
    // rows.
    void bayar(const std::string& text) { BayarTagihanPLN(*ctx, "R1", "r1@p2p", text, 5); }
    std::vector<std::string> replies(const std::string& to = "r1@p2p") {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT pesan FROM job_quenue WHERE kode_produk = '-' AND tujuan = ? ORDER BY id",
                                     {to}))
            out.push_back(r.text("pesan"));
        return out;
    }
    // "product|destination|text|reseller|identity|terminal|trx_id" of every product job.
    std::vector<std::string> jobs() {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT * FROM job_quenue WHERE kode_produk <> '-' ORDER BY id"))
            out.push_back(r.text("kode_produk") + "|" + r.text("tujuan") + "|" + r.text("pesan") + "|" +
                          r.text("kode_reseller") + "|" + r.text("hp_reseller") + "|" + r.text("terminal") + "|" +
                          r.text("trx_id"));
        return out;
    }
    std::string deposit(const std::string& kode = "R1") {
        return scalar("SELECT deposit FROM reseller WHERE kode_reseller = '" + kode + "'");
    }
    std::string e2eRows() {
        return scalar("SELECT GROUP_CONCAT(CONCAT(msisdn, '|', pesan, '|', terminal, '|', trx_id) ORDER BY id) "
                      "FROM e2e_queue WHERE terminal = 0");
    }
    // Resets everything a payment writes, so each table-driven case starts from 500,000 and empty
    // queues. It keeps terminal-3 inquiry rows.
    void clearRows() {
        sql("DELETE FROM job_quenue;\nDELETE FROM inbox;\nDELETE FROM transaksi;\nDELETE FROM e2e_queue WHERE terminal = 0;\n"
            "UPDATE reseller SET deposit = 500000;");
    }
};

TEST_F(BillTest, PaymentOfTheTotalIsQueuedBookedAndAnswered) {
    bayar("BAYAR PLNB 532100001234 150000 081299998888 1234");
    // The route command fills <produk> with the product word from the text, not the fee product.
    // 101#5#0 is the incremented counter, then the terminal.
    EXPECT_EQ(jobs(), std::vector<std::string>{"ADM-PLN|532100001234|BAYAR.PLNB.532100001234.150000.081299998888@pusat|"
                                               "R1|r1@p2p|3|101#5#0"});
    EXPECT_EQ(inboxRows(), std::vector<std::string>{
                               "R1@r1@p2p|BAYAR PLNB 532100001234 150000 081299998888 1234|1|5|R1|081299998888|3"});
    // The filter skips any row coded '1-cost', so only the payment row is compared. It moves
    // 500,000 to 350,000 with status 1.
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', kode_transaksi, kode_produk, tujuan, kode_reseller, hp_reseller, "
                     "deposit_awal, deposit_akhir, harga_beli, harga_dasar, terminal, status, keterangan) FROM transaksi "
                     "WHERE kode_transaksi <> '1-cost'"),
              "0#BAYAR#5|BAYAR|532100001234|R1|r1@p2p|500000|350000|150000|150000|3|1|Proses BayarTagihanPLN oleh R1 "
              "Rp.150000 Ke ID 532100001234:1 ->[History R1(Rp.500,000-Rp.150,000=Rp.350,000)]");
    // Amounts in the reply carry thousands separators, while the refusal replies below show raw
    // numbers.
    EXPECT_EQ(replies(), std::vector<std::string>{std::string("Bayar 532100001234 Rp.150,000 oleh R1 (Ani) sisa "
                                                              "Rp.350,000 ") +
                                                  kNow});
    // The reply's fee follows the payment.
    EXPECT_EQ(deposit(), "349500");
    // The buyer row keeps the customer id as msisdn, id plus phone as text, and the phone as
    // trx_id.
    EXPECT_EQ(e2eRows(), "532100001234|532100001234081299998888|0|081299998888");
}

TEST_F(BillTest, AmountAgainstTotalAndDeposit) {
    struct Case {
        const char* name;
        std::string bayar, reply;
        const char* deposit;
    };
    const std::string now(kNow);
    // A case counts as paid when the deposit moved. Each paid case expects one job and one ledger
    // row, each refused case none.
    const std::vector<Case> cases = {
        {"one rupiah less", "149999",
         "Jumlah Bayar Rp.149999 Tidak di ijinkan, Total yang harus diBayar Rp.150000 (" + now + ")", "500000"},
        {"more is charged in full", "200000", "Bayar 532100001234 Rp.200,000 oleh R1 (Ani) sisa Rp.300,000 " + now,
         "299500"},
        {"negative", "-150000", "Wew Sorry Dab untuk Format Tidak Berlaku Coba Hubungi Customer Service Kami " + now,
         "500000"},
        {"beyond 32 bits", "99999999999",
         "Wew Sorry Dab untuk Format Tidak Berlaku Coba Hubungi Customer Service Kami " + now, "500000"},
        // Amount + minimum 10,000 must stay below the deposit.
        {"deposit just enough", "489999", "Bayar 532100001234 Rp.489,999 oleh R1 (Ani) sisa Rp.10,001 " + now, "9501"},
        {"deposit not enough", "490000", "Maaf Saldo Rp.500000 Tidak Cukup Untuk Pembayaran " + now, "500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRows();
        bayar("BAYAR PLNB 532100001234 " + c.bayar + " 081299998888 1234");
        EXPECT_EQ(replies(), std::vector<std::string>{c.reply});
        EXPECT_EQ(deposit(), c.deposit);
        const bool paid = std::string(c.deposit) != "500000";
        EXPECT_EQ(jobs().size(), paid ? 1u : 0u);
        EXPECT_EQ(count("transaksi", "kode_transaksi = '0#BAYAR#5'"), paid ? 1u : 0u);
    }
}

TEST_F(BillTest, WithoutInquiryRowTheBillIsNotPaid) {
    // Only a buyer row (terminal 0) of the customer: no bill total.
    sql("DELETE FROM e2e_queue;");
    SMSBuyer(*ctx, "532100009999", "081277776666");
    bayar("BAYAR PLNB 532100009999 150000 - 1234");
    EXPECT_EQ(replies(), std::vector<std::string>{std::string("Maaf Proses Bayar (150000:532100009999) tidak bisa di "
                                                              "teruskan dengan alasan Error Get INDEX coba hubungi "
                                                              "Customer service kami.. ") +
                                                  kNow});
    EXPECT_EQ(deposit(), "500000");
    EXPECT_TRUE(jobs().empty());
    // The last line logged for terminal 5 must show the request with its PIN replaced by ***.
    const auto log = logLines("Terminal #5");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("R1: Jumlah=150000: Tujuan=532100009999: Text=BAYAR PLNB 532100009999 150000 - ***"),
              std::string::npos)
        << log.back();
}

TEST_F(BillTest, BillTotalComesOnlyFromASoundInquiryRow) {
    // A telephone bill: the customer id is a phone number that a token buyer also gave later.
    sql("INSERT INTO e2e_queue (msisdn, pesan, terminal, trx_id) VALUES ('0215551234', '75000 TAGIHAN TELKOM', 3, '');");
    // The buyer row created here has the shape tested as "532100001230215551234" below, which
    // gives no total. So the inquiry row for the phone number still decides, and the lookup
    // returns 75,000.
    SMSBuyer(*ctx, "53210000123", "0215551234");
    EXPECT_EQ(GetHrgPLN(*ctx, "0215551234"), 75000);
    // By trx_id, as a terminal may file it.
    EXPECT_EQ(GetHrgPLN(*ctx, "INQ1"), 150000);

    struct Case {
        const char* pesan;
        std::int32_t total;
    };
    // Each row is added for msisdn 999 after the previous one, and the result follows the newest
    // row. 150000.4 gives 150,000. 2147483647 is the largest accepted total. 2147483648, a zero, a
    // negative or a missing leading number give 0.
    const Case cases[] = {{"2147483647 x", 2147483647}, {"150000.4 TAGIHAN", 150000}, {"2147483648", 0},
                          {"532100001230215551234", 0}, {"0 LUNAS", 0}, {"-5000", 0}, {"TAGIHAN", 0}};
    for (const Case& c : cases) {
        db.execute("INSERT INTO e2e_queue (msisdn, pesan, terminal) VALUES ('999', ?, 4)", {std::string(c.pesan)});
        EXPECT_EQ(GetHrgPLN(*ctx, "999"), c.total) << c.pesan;
    }
    // An unknown key gives 0, the same value the payment treats as "no bill".
    EXPECT_EQ(GetHrgPLN(*ctx, "nothing"), 0);
}

TEST_F(BillTest, DepositMovesFromTheLockedBalance) {
    // Another terminal's top-up lands while the payment is on its way (between the deposit read and
    // the job): it must survive the payment.
    sql("CREATE TRIGGER topup_saat_antri AFTER INSERT ON job_quenue FOR EACH ROW "
        "UPDATE reseller SET deposit = deposit + IF(NEW.kode_produk = 'ADM-PLN', 1000, 0) WHERE kode_reseller = 'R1';");
    bayar("BAYAR PLNB 532100001234 150000 081299998888 1234");
    sql("DROP TRIGGER topup_saat_antri;");
    // 500,000 − 150,000 + 1,000 − 500 = 350,500. The deduction works on the stored balance, so the
    // concurrent top-up is kept.
    EXPECT_EQ(deposit(), "350500");
}

TEST_F(BillTest, FailedLedgerRowLeavesNothingBehind) {
    // Rejecting the ledger insert makes the payment fail after its earlier steps have run.
    sql("CREATE TRIGGER tolak_transaksi BEFORE INSERT ON transaksi FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'ledger gagal';");
    EXPECT_THROW(bayar("BAYAR PLNB 532100001234 150000 081299998888 1234"), DatabaseError);
    sql("DROP TRIGGER tolak_transaksi;");
    EXPECT_EQ(deposit(), "500000");
    EXPECT_TRUE(jobs().empty());
    EXPECT_TRUE(inboxRows().empty());
    EXPECT_TRUE(replies().empty());
    // The deposit, jobs, inbox, replies and even the trx_id counter are all rolled back, and no
    // transaction is left open.
    EXPECT_EQ(scalar("SELECT parsing FROM configuration WHERE kode = 'LastTRXID'"), "100");
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(BillTest, RefusalsBeforeTheMoney) {
    struct Case {
        const char* name;
        std::string setup, text, reply, inbox;
    };
    // Each refusal happens before any deduction. Only the closed fee product leaves an inbox row,
    // marked DITOLAK with terminal 0.
    const std::vector<Case> cases = {
        {"wrong PIN", "", "BAYAR PLNB 532100001234 150000 081299998888 9999", "PIN salah", ""},
        {"fee product closed", "UPDATE produk SET status = 0 WHERE kode_produk = 'ADM-PLN';",
         "BAYAR PLNB 532100001234 150000 081299998888 1234", "Batal ADM-PLN ke 532100001234",
         "R1@r1@p2p|DITOLAK BAYAR PLNB 532100001234 150000 081299998888 1234|1|5|R1|081299998888|0"},
        {"no terminal for the fee product", "UPDATE parsing SET active = 0 WHERE kode_produk = 'ADM-PLN';",
         "BAYAR PLNB 532100001234 150000 081299998888 1234", "Tidak tersedia ADM-PLN 532100001234#", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearRows();
        // Reopens all products and routes so that each case's setup is the only thing closed.
        sql("UPDATE produk SET status = 1;\nUPDATE parsing SET active = 1;");
        if (!c.setup.empty()) sql(c.setup);
        bayar(c.text);
        ASSERT_FALSE(replies().empty());
        EXPECT_NE(replies()[0].find(c.reply), std::string::npos) << replies()[0];
        EXPECT_EQ(deposit(), "500000");
        EXPECT_TRUE(jobs().empty());
        EXPECT_EQ(inboxRows(), c.inbox.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.inbox});
    }
}

TEST_F(BillTest, FeeProductOfTheBill) {
    // This table maps the code GASB to a fee product that the function returns for it.
    sql("INSERT INTO tarsim_kode (hlr, kode) VALUES ('GASB', 'ADM-GAS');");
    // Matching ignores case and finds the marker inside longer codes. A code with two markers gets
    // the result shown, and an unknown code falls back to ADMIN.
    const std::pair<const char*, const char*> cases[] = {
        {"PLNB", "ADM-PLN"},        {"xplnbtelkomb", "ADM-PLN"}, {"TelkomB", "ADM-TELKOM"}, {"TELB20", "ADM-TELKOM"},
        {"pambjkt", "ADM-PAM"},     {"GASB", "ADM-GAS"},         {"gasb", "ADM-GAS"},        {"AIRX", "ADMIN"},
    };
    for (const auto& [produk, admin] : cases) EXPECT_EQ(ProdukAdminTagihan(*ctx, produk), admin) << produk;
}

TEST_F(BillTest, TokenShapes) {
    // The accepted shapes are a customer id of 10 or 11 digits, a nominal, a buyer phone of 12
    // digits or the word token in any case, and a PIN, with exactly four fields. Prefixes, a plus
    // sign, other lengths, and a missing or extra field are refused.
    const std::pair<const char*, bool> cases[] = {
        {"12345678901 20 081234567890 1234", true},
        {"1234567890 20 token 1234", true},
        {"12345678901 20 TOKEN 1234", true},
        {"081234567890 20 081234567891 1234", false},
        {"+6281234567 20 token 1234", false},
        {"isi12345678 20 token 1234", false},
        {"ISI1234567890 20 token 1234", false},
        {"123456789 20 token 1234", false},
        {"12345678901 20 081234567 1234", false},
        {"12345678901 20 token", false},
        {"12345678901 20 token 1234 x", false},
    };
    for (const auto& [text, token] : cases) EXPECT_EQ(PermintaanToken(text), token) << text;
}

TEST_F(BillTest, TokenIsQueuedLikeAPurchase) {
    // Dashes are stripped from the id and phone in the job and the inbox row, but the buyer row
    // keeps the text as written.
    EXPECT_TRUE(TokenPLN(*ctx, "R1", "r1@p2p", "12345-678901 20 0812-3456-7890 1234", 5));
    // The product code is built from the nominal 20, and its route fills <idpelanggan> and
    // <nohppelanggan>. A successful token sends no text reply.
    EXPECT_EQ(jobs(), std::vector<std::string>{"PLN20|12345678901|PLN20.12345678901.081234567890@pusat|R1|r1@p2p|3|"
                                               "101#5#0"});
    EXPECT_EQ(inboxRows(), std::vector<std::string>{
                               "R1@r1@p2p|12345-678901 20 0812-3456-7890 1234|1|5|R1|081234567890|3"});
    EXPECT_EQ(e2eRows(), "12345-678901|12345-6789010812-3456-7890|0|0812-3456-7890");
    EXPECT_TRUE(replies().empty());

    // The buyer given as "token" leaves no buyer row.
    clearRows();
    EXPECT_TRUE(TokenPLN(*ctx, "R1", "r1@p2p", "98765432101 20 Token 1234", 5));
    EXPECT_EQ(jobs().size(), 1u);
    EXPECT_EQ(e2eRows(), "");
}

TEST_F(BillTest, TokenJobAndInboxRowStandOrFallTogether) {
    // Rejecting the inbox insert must also undo the queued job and the counter step, leaving no
    // transaction open.
    sql("CREATE TRIGGER tolak_inbox BEFORE INSERT ON inbox FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'inbox gagal';");
    EXPECT_THROW(TokenPLN(*ctx, "R1", "r1@p2p", "12345678901 20 token 1234", 5), DatabaseError);
    sql("DROP TRIGGER tolak_inbox;");
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(scalar("SELECT parsing FROM configuration WHERE kode = 'LastTRXID'"), "100");
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(BillTest, TokenRefusals) {
    // Not a token: untouched, for the other handlers.
    EXPECT_FALSE(TokenPLN(*ctx, "R1", "r1@p2p", "081234567890 20 token 1234", 5));
    EXPECT_TRUE(replies().empty());
    // A blocked reseller: the console line without its PIN, no reply of the token handler's own.
    EXPECT_TRUE(TokenPLN(*ctx, "R2", "r2@p2p", "12345678901 20 token 4321", 5));
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines.back(),
              std::make_pair(std::string("R2 Trx TOKEN Ditolak karena (R2) Diblokir"), std::string("12345678901 20 token ***")));
    EXPECT_EQ(replies("r2@p2p"), std::vector<std::string>{"Diblokir"});
    // A wrong PIN.
    EXPECT_TRUE(TokenPLN(*ctx, "R1", "r1@p2p", "12345678901 20 token 9999", 5));
    EXPECT_EQ(replies(), std::vector<std::string>{"PIN salah"});
    // A nominal without product row: no route.
    sql("DELETE FROM job_quenue;");
    // Nominal 75 builds a product code with no product row, so the Pesan4 reply answers and
    // nothing is queued.
    EXPECT_TRUE(TokenPLN(*ctx, "R1", "r1@p2p", "12345678901 75 token 1234", 5));
    EXPECT_EQ(replies(), std::vector<std::string>{"Tidak tersedia PLN75 12345678901#"});
    EXPECT_TRUE(jobs().empty());
}

} // namespace
} // namespace qovrel::test
