/*
 * Exercises the deposit transfer command against the scratch database, calling TambahDeposit
 * directly or sending a message through ClsProses::ProsesSMSmasuk. Each test checks balances, the
 * replies queued per identity, the ledger rows in transaksi and the debt rows in jurnal_piutang.
 * The fixture seeds the command templates before every test, and the refusal loop re-runs SetUp so
 * each case starts from the same rows. The expectations show the money fixture's starting
 * balances: R1 100,000, R2 20,000, R3 30,000, LAIN 40,000 and TOP 1,000,000.
 */
#include "services/transfer.h"

#include "foundation/config_values.h"
#include "processing/cls_proses.h"
#include "services/account_commands.h"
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

// The same date-time FakeClock starts at; every expected reply ends with it.
constexpr const char* kNow = "2026-12-13 10:00:00";

// Transfers with the withdrawal marker "k", a minimum of 10,000 and templates naming every value.
class TransferTest : public ResellerMoneyTest {
protected:
    void SetUp() override {
        ResellerMoneyTest::SetUp();
        sql("INSERT INTO configuration (kode, parsing, level) VALUES "
            "('TambahDeposit', 'TRF.<kodereseller>.k<jumlah>.<pin>', 1), ('MinimalJumlahTrasferDeposit', '10000', 2), "
            "('BalasanTambahDeposit', 'Ke <tujuan> (<namareseller>) Rp.<jumlah>: Rp.<depositawal> jadi Rp.<deposit> "
            "ditambahkan <datetime>', 2), "
            "('BalasanDepositDitambahkan', 'Dari <reseller> (<namareseller>, <nohpupline>) Rp.<jumlah>: "
            "Rp.<depositawal> jadi Rp.<deposit> ditambahkan <hutang> <datetime>', 2);");
        // Repayment notices go to this identity, which
        // RepaymentClearsTheDebtOfADownlineWithoutMovingDeposit reads back.
        rt.hpAdmin = "admin@p2p";
    }
    // Terminal 7 is the number that shows up in the expected transfer ledger rows.
    void transfer(const std::string& sender, const std::string& target, const std::string& field, int terminal = 7) {
        // The sender's identity is its lower-cased code plus "@p2p", so "R1" sends as "r1@p2p",
        // the key replies() is read with.
        TambahDeposit(*ctx, sender, toLowerCode(sender) + "@p2p", target, field, terminal);
    }
    static std::string toLowerCode(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    // Summed over all resellers, so a refusal that moved money anywhere would change it.
    std::int64_t sumOfDeposits() { return total("SELECT SUM(deposit) FROM reseller"); }
};

TEST_F(TransferTest, PlainTransferMovesBothBalancesWithTheirRowsAndReplies) {
    // 100,000 − 25,000 = 75,000 for R1 and 20,000 + 25,000 = 45,000 for R2.
    transfer("R1", "R2", "25000");
    EXPECT_EQ(deposit("R1"), 75000);
    EXPECT_EQ(deposit("R2"), 45000);
    EXPECT_THAT(replies("r1@p2p"),
                ElementsAre("Ke R2 (Budi) Rp.25,000: Rp.100,000 jadi Rp.75,000 ditambahkan " + std::string(kNow)));
    // The double space before the date is the <hutang> slot of the template, empty because no debt
    // exists.
    EXPECT_THAT(replies("r2@p2p"),
                ElementsAre("Dari R1 (Ani, r1@p2p) Rp.25,000: Rp.20,000 jadi Rp.45,000 ditambahkan  " + std::string(kNow)));
    EXPECT_THAT(ledger("1-out"), ElementsAre("R1|R2|r1@p2p|100000|75000|25000|0|7|1|Penambahan Deposit oleh R1 Ke A/N "
                                             "R2:1 ->[History R2(Rp.20,000-Rp.25,000=Rp.45,000)]-UPLINE-"));
    EXPECT_THAT(ledger("1-in"), ElementsAre("R2|-|-|20000|45000|25000|0|7|1|Penambahan Deposit oleh R1 Rp.25000 Ke A/N "
                                            "R2:1 ->[History R1(Rp.100,000-Rp.25,000=Rp.75,000)]"));
    EXPECT_EQ(count("jurnal_piutang"), 0u);

    // A plain transfer may go to anyone, also beside or above the sender; a target given by one of
    // its identities is its code.
    transfer("R1", "lain@p2p", "10000");
    // Sending upward to TOP is allowed for a plain transfer: 1,000,000 + 10,000.
    transfer("R2", "TOP", "10000");
    EXPECT_EQ(deposit("LAIN"), 50000);
    EXPECT_EQ(deposit("TOP"), 1010000);
    EXPECT_EQ(count("transaksi", "kode_transaksi = '1-in' AND kode_reseller = 'LAIN'"), 1u);
}

// One refusal case: SQL run before it, the transfer's arguments, and the only reply the sender
// must get.
struct Refusal {
    const char* name;
    const char* setup;
    const char* sender;
    const char* target;
    const char* field;
    std::string reply;
};

TEST_F(TransferTest, RefusalsAnswerTheSenderAndMoveNothing) {
    const std::string now = kNow;
    const Refusal cases[] = {
        {"to itself", "", "R1", "r1", "20000", "Kirim Saldo Tidak Di ijinkan, Coba Cek Tujuan Tranfer " + now},
        {"to its own identity", "", "R1", "r1@p2p", "20000", "Kirim Saldo Tidak Di ijinkan, Coba Cek Tujuan Tranfer " + now},
        {"unknown target", "", "R1", "R9", "20000", "Maaf Kode Agen (R9) Tidak Di Temukan/Salah " + now},
        {"other group",
         "INSERT INTO configuration (kode, parsing) VALUES ('Transfer deposit hanya untuk anggota kelompok', '1');\n"
         "UPDATE reseller SET kode_kelompok = 'KHUSUS' WHERE kode_reseller = 'R2';",
         "R1", "R2", "20000", "Maaf Transfer deposit hanya untuk anggota kelompok " + now},
        {"credit below 5000", "", "R1", "R2", "4999h",
         "Saldo Rp.100000 [LIMIT] Tidak diijinkan Untuk Penambahan BON Deposit Rp.4999 Ke (R2), Segera Tambah Saldo "
         "Untuk kelancaran Transaksi Anda @" + now},
        {"credit that leaves less than 10000", "", "R1", "R2", "h90000",
         "Saldo Rp.100000 [LIMIT] Tidak diijinkan Untuk Penambahan BON Deposit Rp.90000 Ke (R2), Segera Tambah Saldo "
         "Untuk kelancaran Transaksi Anda @" + now},
        {"negative amount", "", "R1", "R2", "-20000",
         "Wew Sorry Dab untuk Format Tidak Berlaku Coba Hubungi Customer Service Kami " + now},
        {"below the minimum", "", "R1", "R2", "9999", "Tranfer Saldo Minim Rp.10,000 ,Terima kasih.. " + now},
        {"an amount beyond every number", "", "R1", "R2", "99999999999999999999999",
         "Maaf Saldo Rp.100000 Tidak Cukup Untuk Penambahan Deposit " + now},
        {"a withdrawal beyond every number", "", "R1", "R2", "k99999999999999999999999",
         "Saldo R2 Sudah Tidak Bisa Di Kurangi " + now},
        {"not covered with the minimum kept", "", "R1", "R2", "90001",
         "Maaf Saldo Rp.100000 Tidak Cukup Untuk Penambahan Deposit " + now},
        {"not covered beside what waits",
         "INSERT INTO transaksi (kode_reseller, harga_beli, status, kode_produk) VALUES ('R1', 30000, 2, 'S10');\n"
         "INSERT INTO transaksi_ (kode_reseller, harga_beli, status, kode_produk) VALUES ('R1', 30000, 2, 'S10');",
         "R1", "R2", "60000", "Maaf Saldo Rp.100000 Tidak Cukup Untuk Penambahan Deposit " + now},
        {"withdrawal while the target waits",
         "INSERT INTO transaksi (kode_reseller, harga_beli, status, kode_produk, datetime_transaksi) VALUES "
         "('R2', 10500, 2, 'S10', '2026-12-13 08:00:00');",
         "R1", "R2", "k10000",
         "Transaksi Tarik Saldo R2 Ditolak/Gagal, Karena ada Transaksi S10 Rp.10500 Status MENUNGGU " + now},
        {"withdrawal below zero", "", "R1", "R2", "k20001", "Saldo R2 Sudah Tidak Bisa Di Kurangi " + now},
        {"withdrawal to the limit", "", "R1", "R2", "k15000", "Maaf Limit Saldo Reseller Rp.5000 Coba Nominal yang lain " + now},
        // Taking money back or clearing a debt only below the sender: anyone else is not found.
        {"withdrawal from beside", "", "R1", "LAIN", "k10000", "Maaf Kode Agen (LAIN) Tidak Di Temukan/Salah " + now},
        {"withdrawal from the upline", "", "R2", "R1", "k10000", "Maaf Kode Agen (R1) Tidak Di Temukan/Salah " + now},
        {"repayment beside", "INSERT INTO jurnal_piutang (saldo, kode_reseller) VALUES (50000, 'LAIN');", "R1", "LAIN",
         "b50000", "Maaf Kode Agen (LAIN) Tidak Di Temukan/Salah " + now},
    };
    // Each case reruns SetUp, which clears the tables and seeds them again, so no case sees
    // another's rows or money.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Set after SetUp for every case; "withdrawal to the limit" relies on it: R2's 20,000 −
        // 15,000 = 5,000 reaches this limit and is refused.
        rt.LimitDeposit = 5000;
        sql(c.setup);
        // Taken after the case's setup so seeded waiting rows and debts are part of the baseline.
        const std::int64_t before = sumOfDeposits();
        const std::size_t journal = count("jurnal_piutang");
        transfer(c.sender, c.target, c.field);
        EXPECT_THAT(replies(toLowerCode(c.sender) + "@p2p"), ElementsAre(c.reply));
        // The refusal reply is the only queued message.
        EXPECT_EQ(count("job_quenue"), 1u);
        EXPECT_EQ(sumOfDeposits(), before);
        EXPECT_EQ(deposit("R1"), 100000);
        // Transfer rows carry the product code '-', as the row seeded in the repeat test shows, so
        // none may exist after a refusal.
        EXPECT_EQ(count("transaksi", "kode_produk = '-'"), 0u);
        EXPECT_EQ(count("jurnal_piutang"), journal);
    }
}

TEST_F(TransferTest, CreditOfExactly5000NeedsMoreThan15000) {
    // A minimum of 0 leaves only the credit rule able to refuse 5,000.
    sql("UPDATE reseller SET deposit = 15000 WHERE kode_reseller = 'R1';\n"
        "UPDATE configuration SET parsing = '0' WHERE kode = 'MinimalJumlahTrasferDeposit';");
    transfer("R1", "R2", "5000h");
    EXPECT_EQ(deposit("R1"), 15000);
    // With this reseller_log row the same 5,000 credit passes: 15,000 − 5,000 = 10,000.
    sql("INSERT INTO reseller_log (kode_reseller, deposit_kredit) VALUES ('R1', 1);");
    transfer("R1", "R2", "5000h");
    EXPECT_EQ(deposit("R1"), 10000);
}

TEST_F(TransferTest, CreditTransferRecordsTheDebtWithTheTransfer) {
    // An older debt of 7,000 on R2; the new credit adds to it: 7,000 + 12,000 = 19,000 in the
    // saldo column.
    sql("INSERT INTO jurnal_piutang (saldo, kode_reseller) VALUES (7000, 'R2');");
    transfer("R1", "R2", "12000H");
    EXPECT_EQ(deposit("R2"), 32000);
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', tanggal, keterangan, reff, debet, kredit, saldo) FROM jurnal_piutang "
                     "WHERE id = (SELECT MAX(id) FROM jurnal_piutang)"),
              std::string(kNow) + "|Hutang Penambahan Deposit Via YM|REFF|0|12000|19000");
    EXPECT_THAT(replies("r2@p2p"), ElementsAre("Dari R1 (Ani, r1@p2p) Rp.12,000: Rp.20,000 jadi Rp.32,000 ditambahkan "
                                               "Hutang Rp.19,000 " + std::string(kNow)));
    // The in-row history shows R1 at 100,000 − 12,000 = 88,000 and tags the credit.
    EXPECT_THAT(ledger("1-in")[0], HasSubstr("=Rp.88,000)][Hutang][Via P2P]"));
    // The same credit again is a repeat.
    transfer("R1", "R2", "12000h");
    EXPECT_EQ(count("jurnal_piutang"), 2u);
    EXPECT_THAT(replies("r1@p2p").back(), HasSubstr("Sudah Pernah TERJADI"));
}

TEST_F(TransferTest, ACreditTransferRefusedLaterLeavesNoDebt) {
    // 5000 passes the credit test but not the minimum of 10,000.
    transfer("R1", "R2", "5000h");
    EXPECT_THAT(replies("r1@p2p"), ElementsAre("Tranfer Saldo Minim Rp.10,000 ,Terima kasih.. " + std::string(kNow)));
    EXPECT_EQ(count("jurnal_piutang"), 0u);
}

TEST_F(TransferTest, RepeatsAreRefusedOnlyForTheSameSenderTargetAndAmountOfToday) {
    // R10 sends the same amount first; R1's 20,000 below must still pass, so the repeat check does
    // not match on a code prefix.
    transfer("R10", "R2", "20000"); // another sender whose code begins with the sender's
    // Stamped one second before midnight of the day before kNow.
    sql("INSERT INTO transaksi (kode_transaksi, kode_reseller, harga_beli, kode_produk, datetime_transaksi, keterangan) "
        "VALUES ('1-in', 'R2', 30000, '-', '2026-12-12 23:59:59', 'Penambahan Deposit oleh R1 Rp.30000 Ke A/N R2:1 ->');");
    transfer("R1", "R2", "20000");
    transfer("R1", "R2", "30000"); // yesterday's does not count
    transfer("R1", "R2", "20000");
    transfer("R1", "R2", "25000");
    // 100,000 − 20,000 − 30,000 − 25,000 = 25,000; the second 20,000 is the refused repeat.
    EXPECT_EQ(deposit("R1"), 100000 - 20000 - 30000 - 25000);
    // The third reply belongs to the second 20,000 transfer.
    EXPECT_THAT(replies("r1@p2p")[2],
                "Kirim SALDO Ke (R2) Rp.(20000) Sudah Pernah TERJADI Coba Nominal Lain.." + std::string(kNow));

    // A code holding LIKE wildcards matches only itself.
    sql("INSERT INTO reseller (kode_reseller, deposit, kode_upline) VALUES ('A_1', 100000, 'TOP'), ('AB1', 100000, 'TOP');");
    // AB1 sends first; were "_" a wildcard, A_1's identical transfer would match AB1's row and be
    // refused. R3 ends at 30,000 + 2 × 15,000 = 60,000.
    TambahDeposit(*ctx, "AB1", "ab1@p2p", "R3", "15000", 5);
    TambahDeposit(*ctx, "A_1", "a_1@p2p", "R3", "15000", 5);
    EXPECT_EQ(deposit("R3"), 60000);
}

TEST_F(TransferTest, WithdrawalFromADownlineUsesTheLowerCaseTemplates) {
    // Upper-case "K" is taken as the configured marker "k". R1 gains 100,000 + 10,000 and R3 drops
    // 30,000 − 10,000.
    transfer("R1", "R3", "K10000"); // two levels below
    EXPECT_EQ(deposit("R1"), 110000);
    EXPECT_EQ(deposit("R3"), 20000);
    // A withdrawal shows the amount as negative in both replies and the ledger row.
    EXPECT_THAT(replies("r1@p2p"),
                ElementsAre("ke R3 (Citra) rp.-10,000: rp.100,000 jadi rp.110,000 Dikurangi " + std::string(kNow)));
    EXPECT_THAT(replies("r3@p2p"), ElementsAre("dari R1 (Ani, r1@p2p) rp.-10,000: rp.30,000 jadi rp.20,000 Dikurangi  " +
                                               std::string(kNow)));
    EXPECT_THAT(ledger("1-out"), ElementsAre("R1|R3|r1@p2p|100000|110000|-10000|0|7|1|Penambahan Deposit oleh R1 Ke A/N "
                                             "R3:1 ->[History R3(Rp.30,000-Rp.-10,000=Rp.20,000)]-UPLINE-"));
}

TEST_F(TransferTest, WithdrawalMarkerComesFromTheCommandFormat) {
    struct Case {
        const char* setup;
        std::string marker;
        bool logged;
    };
    // SetUp is not rerun between cases, so the log file collects across them; only the third case
    // writes a line there.
    const Case cases[] = {
        {"", "N", false}, // no format: withdrawals off (a lower-cased amount never holds "N")
        {"INSERT INTO configuration (kode, parsing) VALUES ('TambahDeposit', 'TRF.<kode>.T<jumlah>.<pin>');", "t", false},
        {"INSERT INTO configuration (kode, parsing) VALUES ('TambahDeposit', 'TRF.<kode>');", "k", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        // Removes the seeded template so the case's own insert is the only one read.
        sql("DELETE FROM configuration WHERE kode = 'TambahDeposit';");
        sql(c.setup);
        EXPECT_EQ(PenandaTarik(*ctx), c.marker);
        EXPECT_EQ(logLines("Terminal #5").size(), c.logged ? 1u : 0u);
    }
    // With withdrawals off the marker is no amount at all.
    sql("DELETE FROM configuration WHERE kode = 'TambahDeposit';");
    // With no template the marker is "N", so "k20000" is not a valid amount and falls to the
    // minimum refusal.
    transfer("R1", "R2", "k20000");
    EXPECT_THAT(replies("r1@p2p"), ElementsAre("Tranfer Saldo Minim Rp.10,000 ,Terima kasih.. " + std::string(kNow)));
}

TEST_F(TransferTest, RepaymentClearsTheDebtOfADownlineWithoutMovingDeposit) {
    // Debt of 50,000; paying 30,000 leaves 20,000 while neither deposit moves.
    sql("INSERT INTO jurnal_piutang (saldo, kode_reseller) VALUES (50000, 'R2');");
    transfer("R1", "R2", "b30000");
    const std::string now = kNow;
    EXPECT_THAT(replies("admin@p2p"),
                ElementsAre("R1 Pelunasan Piutang R2 Sebesar Rp.30000 Simpan Pesan untuk Pencocokan " + now));
    EXPECT_THAT(replies("r1@p2p"), ElementsAre("Pembayaran Piutang R2 Sebesar Rp.30000 Berhasil Sisa Hutang Rp.20000 " + now));
    const std::string toTarget = "Pembayaran HUTANG (A/N:R2) Sebesar Rp.30000 Berhasil Sisa Hutang Rp.20000 " + now;
    EXPECT_THAT(replies("r2@p2p"), ElementsAre(toTarget));
    EXPECT_THAT(ledger("PIUTANG"), ElementsAre("R1|R2|r1@p2p|50000|20000|30000|0|5|1|" + toTarget));
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', keterangan, debet, kredit, saldo) FROM jurnal_piutang ORDER BY id DESC LIMIT 1"),
              "Pembayaran Piutang Deposit Via YM|30000|0|20000");
    EXPECT_EQ(deposit("R1"), 100000);
    EXPECT_EQ(deposit("R2"), 20000);
    EXPECT_THAT(logLines("Terminal #5").back(), HasSubstr(" Pelunasan Piutang R2 Sebesar Rp.30000 Simpan Pesan"));

    // The same repayment again is refused, so jurnal_piutang keeps the seeded row and one payment
    // row.
    transfer("R1", "R2", "b30000");
    EXPECT_EQ(replies("r1@p2p").back(), "R1 Pelunasan Piutang R2 Sebesar Rp.30000 Sudah Pernah TERJADI!. " + now);
    EXPECT_EQ(count("jurnal_piutang"), 2u);
}

TEST_F(TransferTest, ThroughTheEntryWithItsPin) {
    // The reply the test expects for a wrong PIN.
    sql("INSERT INTO configuration (kode, parsing, level) VALUES ('UserTidakDikenal', 'PIN salah', 2);");
    getConfig(*ctx);
    NoPurchaseHandlers purchase;
    AccountCommands services(*ctx);
    ClsProses proses(*ctx, purchase, services);
    // Right PIN, wrong PIN, no PIN: only the first moves money, R2 20,000 + 15,000 = 35,000.
    for (const char* text : {"TRF R2 15000 1234", "TRF R2 16000 9999", "TRF R2 17000"})
        proses.ProsesSMSmasuk("R1", "r1@p2p", text, kNow, 1, 5);
    EXPECT_EQ(deposit("R2"), 35000);
    EXPECT_THAT(replies("r1@p2p"), ElementsAre(HasSubstr("Ke R2 (Budi) Rp.15,000"), "PIN salah",
                                               "Request Tambah Deposit Tidak Benar"));
}

TEST_F(TransferTest, AFaultHalfWayWritesNothingAndAnswersOnce) {
    // The ledger refuses the target's row: the sender's row, both balances and the debt are
    // already written inside the transaction by then.
    struct FailingInsert {
        // The trigger lives on the server, so it fires for the connection ClsProses uses too.
        explicit FailingInsert(Database& db) : db_(db) {
            db_.executeDirect("CREATE TRIGGER transaksi_gagal BEFORE INSERT ON transaksi FOR EACH ROW "
                              "IF NEW.kode_transaksi = '1-in' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                              "'ledger penuh'; END IF");
        }
        // Dropped when the scope ends so later tests in the same scratch database insert normally.
        ~FailingInsert() { db_.executeDirect("DROP TRIGGER transaksi_gagal"); }
        Database& db_;
    };
    getConfig(*ctx);
    NoPurchaseHandlers purchase;
    AccountCommands services(*ctx);
    ClsProses proses(*ctx, purchase, services);
    {
        // Confined to this block so the checks below run without the trigger.
        FailingInsert failing(db);
        proses.ProsesSMSmasuk("R1", "r1@p2p", "TRF R2 15000H 1234", kNow, 1, 5);
    }
    // The rollback undoes the sender's row, both balances and the debt together.
    EXPECT_EQ(deposit("R1"), 100000);
    EXPECT_EQ(deposit("R2"), 20000);
    EXPECT_EQ(count("transaksi"), 0u);
    EXPECT_EQ(count("jurnal_piutang"), 0u);
    const auto sent = replies("r1@p2p");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_THAT(sent[0], HasSubstr("tidak dapat diproses saat ini"));
    // The echoed message hides the PIN as "***".
    EXPECT_THAT(sent[0], HasSubstr("TRF R2 15000H ***"));
    EXPECT_THAT(replies("r2@p2p"), IsEmpty());
}

TEST_F(TransferTest, OppositeTransfersAtOnceKeepEveryRupiahAndEveryRowInStep) {
    sql("UPDATE reseller SET deposit = 5000000 WHERE kode_reseller IN ('R1', 'R2');");
    // A second context that shares the home directory, so the two threads act as separate
    // terminals.
    OtherTerminal other(home);
    constexpr int kEach = 25;
    // Amounts differ per request, so no transfer is a repeat of another.
    std::thread a([&] {
        // Amounts 10,000 to 10,024 from terminal 5 here and 20,000 to 20,024 from terminal 6
        // below.
        for (int i = 0; i < kEach; ++i) TambahDeposit(*ctx, "R1", "r1@p2p", "R2", std::to_string(10000 + i), 5);
    });
    std::thread b([&] {
        for (int i = 0; i < kEach; ++i) TambahDeposit(other.ctx, "R2", "r2@p2p", "R1", std::to_string(20000 + i), 6);
    });
    a.join();
    b.join();
    EXPECT_EQ(count("transaksi", "kode_transaksi = '1-out'"), 2u * kEach);
    EXPECT_EQ(count("transaksi", "kode_transaksi = '1-in'"), 2u * kEach);
    // Transfers only move money between R1 and R2, so their sum must stay at the starting 2 ×
    // 5,000,000.
    EXPECT_EQ(deposit("R1") + deposit("R2"), 10000000);
    for (const std::string kode : {"R1", "R2"}) {
        SCOPED_TRACE(kode);
        // The balance is the start plus what came in less what went out, and each row starts where
        // the reseller's previous one ended.
        const std::int64_t in = total("SELECT SUM(harga_beli) FROM transaksi WHERE kode_transaksi = '1-in' AND "
                                      "kode_reseller = '" + kode + "'");
        const std::int64_t out = total("SELECT SUM(harga_beli) FROM transaksi WHERE kode_transaksi = '1-out' AND "
                                       "kode_reseller = '" + kode + "'");
        EXPECT_EQ(deposit(kode), 5000000 + in - out);
        // Counts the rows after a reseller's first whose deposit_awal differs from the
        // deposit_akhir of its previous row; zero means the chain held through interleaving.
        EXPECT_EQ(total("SELECT COUNT(*) FROM transaksi t WHERE kode_reseller = '" + kode +
                        "' AND id > (SELECT MIN(id) FROM transaksi WHERE kode_reseller = '" + kode +
                        "') AND deposit_awal <> (SELECT p.deposit_akhir FROM transaksi p WHERE p.kode_reseller = '" +
                        kode + "' AND p.id < t.id ORDER BY p.id DESC LIMIT 1)"),
                  0);
    }
}

} // namespace
} // namespace qovrel::test
