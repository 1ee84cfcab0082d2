#include "services/balance.h"

#include "foundation/config_values.h"
#include "processing/cls_proses.h"
#include "services/account_commands.h"
#include "support/test_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Resellers in one upline chain (TOP > R1 > R2 > R3), a reseller beside it (LAIN), and a template
// with every placeholder, several of them alone on their line. Today is 2026-12-13.
class BalanceTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, kode_upline) VALUES "
            "('TOP', 'Pusat', 0, '1111', 1, 'TOP'), ('R1', 'Ani', 1234567, '1234', 1, 'TOP'), "
            "('R2', 'Budi', 2000, '2222', 1, 'R1'), ('R3', 'Citra', 3000, '3333', 1, 'R2'), "
            "('LAIN', 'Lain', 4000, '4444', 1, 'TOP');");
        writeProgramFile("opcode.ini",
                         "[Pesan]\r\nPesan6=Saldo <kodereseller> (<namareseller>) Rp.<deposit><cr><hutang><cr>"
                         "  <menunggu>  <cr>Pakai Rp.<pemakaiansaldo> <trx><cr><bonus><cr>Hit:<hit> <bonus2><cr>"
                         "<datetime>\r\n");
    }

    // Texts queued for `tujuan`, oldest first.
    std::vector<std::string> replies(const std::string& tujuan = "ani@p2p") {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT pesan, terminal FROM job_quenue WHERE tujuan = ? AND kode_produk = '-' "
                                     "ORDER BY id",
                                     {tujuan})) {
            EXPECT_EQ(r.integer("terminal"), 5);
            out.push_back(r.text("pesan"));
        }
        return out;
    }
    static std::string notFound(const std::string& code) {
        return "Cek Saldo Dengan Kode: [" + code + "] Tidak Ditemukan";
    }
    // The answer of a reseller with nothing but its deposit (every optional line dropped).
    static std::string bare(const std::string& code, const std::string& name, const std::string& deposit) {
        return "Saldo " + code + " (" + name + ") Rp." + deposit + "\r\nPakai Rp. Jmlh Trx [0]\r\nHit: \r\n" +
               "2026-12-13 10:00:00\r\n";
    }
};

TEST_F(BalanceTest, AnswerGathersEveryValueOfToday) {
    // Debt and rebate: the newest row counts; another account's row does not.
    sql("INSERT INTO jurnal_piutang (tanggal, saldo, kode_reseller) VALUES "
        "('2026-12-01 08:00:00', 90000, 'R1'), ('2026-12-02 08:00:00', 50000, 'R1');");
    sql("INSERT INTO rekening (kode_rekening, saldo, kode_reseller) VALUES "
        "('10000001', 100, 'R1'), ('10000001', 2500, 'R1'), ('20000002', 777, 'R1'), ('10000001', 999, 'R2');");
    sql("INSERT INTO reseller_log (kode_reseller, hit) VALUES ('R1', 1234), ('R2', 5);");
    // The reporting table: sums of today (both ends of the day included).
    sql("INSERT INTO transaksi_ (kode_transaksi, datetime_transaksi, kode_produk, kode_reseller, harga_beli, status, "
        "keterangan) VALUES "
        "('1', '2026-12-13 00:00:00', 'S10', 'R1', 10000, 1, ''), "
        "('1', '2026-12-13 23:59:59', 'S5', 'R1', 5000, 1, ''), "
        "('1-out', '2026-12-13 09:00:00', '-', 'R1', 20000, 1, 'Transfer ke R2'), "
        "('1', '2026-12-13 09:30:00', '-', 'PLN', 300500, 1, 'Proses BayarTagihanPLN oleh R1 Rp.300000'), "
        // Not counted: yesterday, tomorrow, not successful, another reseller, another reseller's bill.
        "('1', '2026-12-12 23:59:59', 'S10', 'R1', 40000, 1, ''), "
        "('1', '2026-12-14 00:00:00', 'S10', 'R1', 40000, 1, ''), "
        "('1', '2026-12-13 09:00:00', 'S10', 'R1', 40000, 0, ''), "
        "('1-out', '2026-12-12 09:00:00', '-', 'R1', 40000, 1, ''), "
        "('1', '2026-12-12 09:30:00', '-', 'PLN', 40000, 1, 'Proses BayarTagihanPLN oleh R1 Rp.40000'), "
        "('1', '2026-12-13 09:30:00', '-', 'PLN', 40000, 1, 'Proses BayarTagihanPLN oleh R10 Rp.40000'), "
        "('1', '2026-12-13 09:00:00', 'S10', 'R2', 40000, 1, ''), "
        // Waiting: the pending amount.
        "('1', '2026-12-13 09:45:00', 'S5', 'R1', 7000, 2, '');");
    // The ledger itself: the number of today's successful product transactions.
    sql("INSERT INTO transaksi (datetime_transaksi, kode_produk, kode_reseller, harga_beli, status) VALUES "
        "('2026-12-13 00:00:00', 'S10', 'R1', 1, 1), ('2026-12-13 23:59:59', 'S10', 'R1', 1, 1), "
        "('2026-12-13 12:00:00', 'S10', 'R1', 1, 1), ('2026-12-13 12:00:00', '-', 'R1', 1, 1), "
        "('2026-12-12 23:59:59', 'S10', 'R1', 1, 1), ('2026-12-13 12:00:00', 'S10', 'R1', 1, 2), "
        "('2026-12-13 12:00:00', 'S10', 'R2', 1, 1);");

    CekSaldo(*ctx, "ani@p2p", "R1");
    EXPECT_THAT(replies(), ElementsAre("Saldo R1 (Ani) Rp.1,234,567\r\nHutang Rp.50,000\r\n  Pending Rp.7,000  \r\n"
                                       "Pakai Rp.335,500 Jmlh Trx [3]\r\nRebat Rp.2,500\r\nHit:1,234 Rebat Rp.2,500\r\n"
                                       "2026-12-13 10:00:00\r\n"));
    EXPECT_EQ(PemakaianTransferDeposit(*ctx, "R1"), 20000);
    EXPECT_EQ(PemakaianBayarTagihan(*ctx, "R1"), 300500);
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(BalanceTest, EmptyValuesPrintNothingAndTheirLinesAreDropped) {
    sql("UPDATE reseller SET deposit = 0 WHERE kode_reseller = 'R1';");
    // Rows that are there but hold zero, and a zero rebate balance, print nothing either.
    sql("INSERT INTO reseller_log (kode_reseller, hit) VALUES ('R1', 0);");
    sql("INSERT INTO rekening (kode_rekening, saldo, kode_reseller) VALUES ('10000001', 500, 'R1'), "
        "('10000001', 0, 'R1');");
    sql("INSERT INTO jurnal_piutang (saldo, kode_reseller) VALUES (0, 'R1');");
    CekSaldo(*ctx, "ani@p2p", "R1");
    CekSaldo(*ctx, "ani@p2p", "R2"); // no rows at all beside its own
    EXPECT_THAT(replies(), ElementsAre(bare("R1", "Ani", ""), bare("R2", "Budi", "2,000")));
}

TEST_F(BalanceTest, UnknownCodeIsNotFoundAndNothingElse) {
    CekSaldo(*ctx, "ani@p2p", "R9");
    EXPECT_THAT(replies(), ElementsAre(notFound("R9")));
}

TEST_F(BalanceTest, BillPaymentsMatchTheCodeLiterally) {
    // "_" in a code is no wildcard: another reseller's bill does not count.
    sql("INSERT INTO reseller (kode_reseller, nama_reseller) VALUES ('A_1', 'Garis');");
    sql("INSERT INTO transaksi_ (kode_transaksi, datetime_transaksi, kode_produk, harga_beli, status, keterangan) "
        "VALUES ('1', '2026-12-13 09:00:00', '-', 100, 1, 'Proses BayarTagihanPLN oleh AB1 Rp.100'), "
        "('1', '2026-12-13 09:00:00', '-', 200, 1, 'Proses BayarTagihanPLN oleh A_1 Rp.200');");
    EXPECT_EQ(PemakaianBayarTagihan(*ctx, "A_1"), 200);
    EXPECT_EQ(PemakaianSaldo(*ctx, "A_1"), 200);
}

// Renames a table away for one test and back at its end (the scratch database is shared by the
// program's tests).
class TableAway {
public:
    TableAway(Database& db, std::string table) : db_(db), table_(std::move(table)) {
        db_.executeDirect("RENAME TABLE `" + table_ + "` TO `" + table_ + "_weg`");
    }
    ~TableAway() { db_.executeDirect("RENAME TABLE `" + table_ + "_weg` TO `" + table_ + "`"); }

private:
    Database& db_;
    std::string table_;
};

TEST_F(BalanceTest, DatabaseFailureGetsTheCustomerServiceText) {
    {
        TableAway away(db, "transaksi_");
        CekSaldo(*ctx, "ani@p2p", "R1");
    }
    EXPECT_THAT(replies(), ElementsAre("Format cek Saldo Salah, Hub Customer Service kami"));
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].first, "Terminal #5");
    EXPECT_THAT(console.lines[0].second, HasSubstr("CekDeposit "));
    EXPECT_THAT(console.lines[0].second, HasSubstr("transaksi_"));
}

TEST_F(BalanceTest, ValuesWithTheirOwnDefaultsDoNotFailTheAnswer) {
    // The transaction count, the hit counter and the rebate fall back to 0 on their own.
    {
        TableAway ledger(db, "transaksi");
        TableAway log(db, "reseller_log");
        TableAway rekening(db, "rekening");
        CekSaldo(*ctx, "ani@p2p", "R1");
    }
    EXPECT_THAT(replies(), ElementsAre(bare("R1", "Ani", "1,234,567")));
}

TEST_F(BalanceTest, OnlyOwnCodeAndDownlinesAreAnswered) {
    // A chain under R1 deeper than the walk goes, and two resellers naming each other.
    std::string chain = "INSERT INTO reseller (kode_reseller, nama_reseller, kode_upline) VALUES ";
    for (int i = 1; i <= kMaxUplineLevels + 1; ++i)
        chain += std::string(i > 1 ? ", " : "") + "('L" + std::to_string(i) + "', 'Lapis', '" +
                 (i == 1 ? std::string("R1") : "L" + std::to_string(i - 1)) + "')";
    sql(chain + ", ('C1', 'Putar', 'C2'), ('C2', 'Putar', 'C1');");

    struct Case {
        const char* member;
        std::string asked;
        bool answered;
    };
    const Case cases[] = {
        {"R1", "R1", true},
        {"R1", "r1", true},   // codes compare as the database compares them
        {"R1", "R2", true},   // a direct downline
        {"R1", "R3", true},   // two levels below
        {"R1", "L" + std::to_string(kMaxUplineLevels), true},
        {"R1", "L" + std::to_string(kMaxUplineLevels + 1), false}, // beyond the walk
        {"R2", "R1", false},  // the upline
        {"R1", "TOP", false},
        {"R1", "LAIN", false}, // beside the sender
        {"R1", "C1", false},   // a loop ends the walk
        {"R1", "R9", false},   // no such reseller: the same answer
        {"R1", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " asks " + c.asked);
        sql("DELETE FROM job_quenue;");
        CekSaldoReseller(*ctx, "ani@p2p", c.member, c.asked);
        const auto sent = replies();
        ASSERT_EQ(sent.size(), 1u);
        if (c.answered)
            EXPECT_EQ(sent[0].rfind("Saldo " + c.asked + " (", 0), 0u) << sent[0];
        else
            EXPECT_EQ(sent[0], notFound(c.asked));
    }
}

// The three request forms through the message entry and this terminal's account commands.
TEST_F(BalanceTest, RequestFormsThroughTheEntry) {
    sql("INSERT INTO hp_reseller (kode_reseller, hp, challenge) VALUES ('R1', 'ani@p2p', '');");
    sql("INSERT INTO configuration (kode, parsing, level, biaya) VALUES ('CekDeposit', 'SAL.<pin>', 1, 0), "
        "('UserTidakDikenal', 'PIN salah', 2, 0);");
    getConfig(*ctx);
    NoPurchaseHandlers purchase;
    AccountCommands services(*ctx);
    ClsProses proses(*ctx, purchase, services);
    for (const char* text : {"SAL", "SAL 1234", "SAL R2 1234", "SAL LAIN 1234", "SAL R2 9999", "SAL R2 2222"})
        proses.ProsesSMSmasuk("R1", "ani@p2p", text, "2026-12-13 10:00:00", 1, 5);
    const std::string own = bare("R1", "Ani", "1,234,567");
    const std::string downline = bare("R2", "Budi", "2,000");
    // The PIN is always the sender's, never the one of the reseller asked about.
    EXPECT_THAT(replies(), ElementsAre(own, own, downline, notFound("LAIN"), "PIN salah", "PIN salah"));
}

} // namespace
} // namespace qovrel::test
