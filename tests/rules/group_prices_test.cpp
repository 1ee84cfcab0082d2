/*
 * Tests SetHarga, the UP command by which a master or dealer sets downline rebates and group
 * prices, together with AdaHuruf's letter check. Each case sends a text through the up helper as
 * the sender's p2p address, with 5 as the final argument. It then compares the queued reply to
 * that address, the group's kelompok rows, the harga_agen rows and the sender's deposit. Loops
 * reset these tables between cases, so each starts from the untouched prices and a 10000 balance.
 * Whether the 100 fee of JawabanUpdateHargaKelompok is charged is checked case by case.
 */
#include "rules/group_prices.h"

#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

// Every expected reply except the wrong-PIN one ends with this timestamp.
constexpr const char* kNow = "2026-12-13 10:00:00";

// Group G with master M1 > dealer D1 > agent A1; A2 is M1's downline in another group; M2 is
// a master of a group without rows. Two products priced in G, one in LAIN. The fee is 100.
class GroupPriceTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // kode_upline links A1 to D1, and D1 and A2 to M1; each master names itself as its own
        // upline.
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, level, kode_upline, "
            "kode_kelompok) VALUES "
            "('M1', 'Master', 10000, '1111', 1, 1, 'M1', 'G'), ('D1', 'Dealer', 10000, '2222', 1, 2, 'M1', 'G'), "
            "('A1', 'Agen', 10000, '3333', 1, 3, 'D1', 'G'), ('A2', 'Lain', 10000, '4444', 1, 3, 'M1', 'LAIN'), "
            "('M2', 'Kosong', 10000, '5555', 1, 1, 'M2', 'KOSONG');");
        sql("INSERT INTO produk (kode_produk, nama_produk, harga_jual) VALUES ('S10', 'S 10', 10600), "
            "('S20', 'S 20', 20600);");
        sql("INSERT INTO kelompok (kode_kelompok, kode_produk, harga_master, harga_dealer, harga, rebat_master, "
            "rebat_dealer, rebat) VALUES "
            "('G', 'S10', 10000, 10100, 10200, 100, 50, 50), ('G', 'S20', 20000, 20100, 20200, 100, 50, 50), "
            "('LAIN', 'S10', 10000, 10100, 10200, 100, 50, 50);");
        // UserTidakDikenal costs 0, so a wrong PIN leaves the balance at 10000; the 100 fee comes
        // only from JawabanUpdateHargaKelompok.
        sql("INSERT INTO configuration (kode, parsing, level, biaya) VALUES ('UserTidakDikenal', 'PIN salah', 2, 0), "
            "('JawabanUpdateHargaKelompok', 'Biaya harga', 2, 100);");
    }

    // Sends text as reseller kode from kode@p2p, the same address replies() reads from.
    void up(const std::string& kode, const std::string& text) { SetHarga(*ctx, kode, kode + "@p2p", text, 5); }
    std::vector<std::string> replies(const std::string& kode) {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT pesan FROM job_quenue WHERE tujuan = ? ORDER BY id", {kode + "@p2p"}))
            out.push_back(r.text("pesan"));
        return out;
    }
    // "product:harga_master/harga_dealer/harga:rebat_master/rebat_dealer/rebat" of a group's rows.
    std::string prices(const std::string& kelompok = "G") {
        // Joins the rows in insertion order into one space-separated string, so a whole group's
        // state compares in a single expectation.
        return scalar("SELECT GROUP_CONCAT(CONCAT(kode_produk, ':', harga_master, '/', harga_dealer, '/', harga, ':', "
                      "rebat_master, '/', rebat_dealer, '/', rebat) ORDER BY id SEPARATOR ' ') FROM kelompok "
                      "WHERE kode_kelompok = '" +
                      kelompok + "'");
    }
    std::string deposit(const std::string& kode) {
        return scalar("SELECT deposit FROM reseller WHERE kode_reseller = '" + kode + "'");
    }
    std::string agentRebates() {
        // harga_agen rows as group/reseller/product/harga/harga_agen/rebat; in these tests a
        // downline rebate stores the upline's code in the kode_produk column.
        return scalar("SELECT GROUP_CONCAT(CONCAT(kode_kelompok, '/', kode_reseller, '/', kode_produk, '/', harga, '/', "
                      "harga_agen, '/', rebat) ORDER BY id) FROM harga_agen");
    }

    // G's rows as the fixture writes them; every refusal must leave them unchanged.
    static constexpr const char* kUntouched = "S10:10000/10100/10200:100/50/50 S20:20000/20100/20200:100/50/50";
};

TEST_F(GroupPriceTest, DownlineRebateLimitsAndMembership) {
    struct Case {
        const char* name;
        std::string text, reply, rows;
    };
    const std::string notMember = " Tidak bisa di lakukan sebab bukan Anggota anda ";
    // M1 may give D1, its own downline in its own group, a rebate from 1 to 3000. Zero and
    // non-numbers count as too small. A1 (D1's downline) and A2 (another group) are not M1's
    // members, and naming M1 itself is refused.
    const std::vector<Case> cases = {
        {"largest allowed", "UP D1 3000 1111", "Setting Rebat(3000) Baru Untuk (D1) Berhasil ", "G/D1/M1/0/0/3000"},
        {"one too many", "UP D1 3001 1111", "Update Rebat(3001) Untuk (D1) Tidak Berhasil (Mungkin value Salah/terlalu besar) ",
         ""},
        {"zero", "UP D1 0 1111", "Update Rebat(0) Untuk (D1) Tidak Berhasil (Mungkin value Salah/terlalu kecil) ", ""},
        {"not a number", "UP D1 x 1111", "Update Rebat(x) Untuk (D1) Tidak Berhasil (Mungkin value Salah/terlalu kecil) ",
         ""},
        {"downline of another upline", "UP A1 25 1111", "Update Harga Untuk (A1)" + notMember, ""},
        {"own downline in another group", "UP A2 25 1111", "Update Harga Untuk (A2)" + notMember, ""},
        {"itself", "UP M1 25 1111", "Update Rebat(25) Untuk (M1) Tidak Berhasil (Jeruk minum jeruk Detected) ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no harga_agen rows, no replies, and every balance back at 10000.
        sql("DELETE FROM harga_agen;\nDELETE FROM job_quenue;\nUPDATE reseller SET deposit = 10000;");
        up("M1", c.text);
        EXPECT_EQ(replies("M1"), std::vector<std::string>{c.reply + kNow});
        EXPECT_EQ(agentRebates(), c.rows);
        // The downline was found: the fee is charged whatever the answer.
        EXPECT_EQ(deposit("M1"), "9900");
        EXPECT_EQ(prices(), kUntouched);
    }
}

TEST_F(GroupPriceTest, ExistingDownlineRebateIsUpdated) {
    // An existing row for the same downline and upline is updated in place, and the reply says
    // Update rather than Setting.
    sql("INSERT INTO harga_agen (kode_kelompok, kode_reseller, kode_produk, rebat) VALUES ('G', 'D1', 'M1', 10);");
    up("M1", "UP D1 25 1111");
    EXPECT_EQ(replies("M1"), std::vector<std::string>{std::string("Update Rebat(25) Untuk (D1) Berhasil ") + kNow});
    EXPECT_EQ(agentRebates(), "G/D1/M1/0/0/25");
}

TEST_F(GroupPriceTest, ProductRebateByLevel) {
    struct Case {
        const char* name;
        std::string kode, text, reply, prices;
        const char* deposit;
    };
    // A master's value, up to 300, becomes S10's rebat_master and raises its dealer price from
    // 10100 to 10300; 301 or a non-number is refused but still charged. A dealer's 0 moves S20's
    // agent price from 20200 to 20150 and its agent rebate to 0. An agent is refused.
    const std::vector<Case> cases = {
        {"master, largest allowed", "M1", "UP S10 300 1111",
         "Update Harga Sebesar Rp.300 untuk produk S10 Berhasil Harga Produk Downline menjadi Rp.10300 ",
         "S10:10000/10300/10200:300/50/50 S20:20000/20100/20200:100/50/50", "9900"},
        {"master, one too many", "M1", "UP S10 301 1111",
         "Maaf Setting Harga Produk Tidak di ijinkan Silahkan Hubungi CS kami ", kUntouched, "9900"},
        {"master, not a number", "M1", "UP S10 1x 1111",
         "Maaf Setting Harga Produk Tidak di ijinkan Silahkan Hubungi CS kami ", kUntouched, "9900"},
        {"dealer", "D1", "UP S20 0 2222",
         "Update Harga Sebesar Rp.0 untuk produk S20 Berhasil Harga Produk Downline menjadi Rp.20150 ",
         "S10:10000/10100/10200:100/50/50 S20:20000/20100/20150:100/50/0", "9900"},
        {"agent", "A1", "UP S10 20 3333", "Maaf Set Harga Perproduk tidak bisa di lakukan ", kUntouched, "9900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // G's rows are restored each round because the successful cases change them.
        sql("DELETE FROM kelompok WHERE kode_kelompok = 'G';\nDELETE FROM job_quenue;\nUPDATE reseller SET deposit = 10000;\n"
            "INSERT INTO kelompok (kode_kelompok, kode_produk, harga_master, harga_dealer, harga, rebat_master, "
            "rebat_dealer, rebat) VALUES ('G', 'S10', 10000, 10100, 10200, 100, 50, 50), "
            "('G', 'S20', 20000, 20100, 20200, 100, 50, 50);");
        up(c.kode, c.text);
        EXPECT_EQ(replies(c.kode), std::vector<std::string>{c.reply + kNow});
        EXPECT_EQ(prices(), c.prices);
        EXPECT_EQ(deposit(c.kode), c.deposit);
    }
    // LAIN also prices S10, and an update by G's master must never reach it.
    EXPECT_EQ(prices("LAIN"), "S10:10000/10100/10200:100/50/50");
}

TEST_F(GroupPriceTest, WholeGroupRebates) {
    struct Case {
        const char* name;
        std::string text, reply, prices;
    };
    // One to three values before the PIN set the three rebates shown in the reply and move each G
    // row's dealer and agent prices to the listed results; 300 and 0 are accepted.
    const std::vector<Case> cases = {
        // One value: only the dealer-to-master rebate and the dealer prices move.
        {"one value", "UP 10 1111",
         "Update Harga Berhasil Dengan Rincian [Delaer to Master Rp.10], [Agen to Master Rp.50], [Agen to Dealer Rp.50] ",
         "S10:10000/10010/10200:10/50/50 S20:20000/20010/20200:10/50/50"},
        {"three values", "UP 10 20 30 1111",
         "Update Harga Berhasil Dengan Rincian [Delaer to Master Rp.10], [Agen to Master Rp.20], [Agen to Dealer Rp.30] ",
         "S10:10000/10010/10150:10/20/30 S20:20000/20010/20150:10/20/30"},
        {"limits", "UP 300 0 300 1111",
         "Update Harga Berhasil Dengan Rincian [Delaer to Master Rp.300], [Agen to Master Rp.0], [Agen to Dealer Rp.300] ",
         "S10:10000/10300/10400:300/0/300 S20:20000/20300/20400:300/0/300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM kelompok WHERE kode_kelompok = 'G';\nDELETE FROM job_quenue;\nUPDATE reseller SET deposit = 10000;\n"
            "INSERT INTO kelompok (kode_kelompok, kode_produk, harga_master, harga_dealer, harga, rebat_master, "
            "rebat_dealer, rebat) VALUES ('G', 'S10', 10000, 10100, 10200, 100, 50, 50), "
            "('G', 'S20', 20000, 20100, 20200, 100, 50, 50);");
        up("M1", c.text);
        EXPECT_EQ(replies("M1"), std::vector<std::string>{c.reply + kNow});
        EXPECT_EQ(prices(), c.prices);
        EXPECT_EQ(deposit("M1"), "9900");
    }
    EXPECT_EQ(prices("LAIN"), "S10:10000/10100/10200:100/50/50");
}

TEST_F(GroupPriceTest, WholeGroupIsAllOrNothing) {
    // The second row keeps a stored agent rebate above the limit: the first row must not be
    // repriced alone.
    sql("UPDATE kelompok SET rebat = 301 WHERE kode_kelompok = 'G' AND kode_produk = 'S20';");
    const std::string before = prices();
    up("M1", "UP 10 1111");
    EXPECT_EQ(replies("M1"),
              std::vector<std::string>{std::string("Maaf Setting Harga Terlalu Tinggi Silahkan Hubungi CS kami ") + kNow});
    // Rows, balance and fee all stay as they were, because the stored S20 rebate exceeds the
    // limit.
    EXPECT_EQ(prices(), before);
    EXPECT_EQ(deposit("M1"), "10000");
    // No database transaction may remain open after the refusal.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(GroupPriceTest, RefusalsThatChangeNothing) {
    struct Case {
        const char* name;
        std::string kode, text, reply;
        bool logged;
    };
    // Refusals that change no price or rebate and charge no fee. A value containing a letter is
    // answered and logged; level, format and PIN refusals are answered without a log line.
    const std::vector<Case> cases = {
        {"letter", "M1", "UP 1O 1111", "Maaf Setting Value 1O GAGAL Silahkan Hubungi CS kami ", true},
        {"letter in a later value", "M1", "UP 10 2x 1111", "Maaf Setting Value 2x GAGAL Silahkan Hubungi CS kami ", true},
        // Three items: the third is the PIN, never a rebate for the downline named.
        {"downline without value", "M1", "UP D1 1111", "Maaf Setting Value D1 GAGAL Silahkan Hubungi CS kami ", true},
        {"not a master", "D1", "UP 10 2222", "Dealer Tidak Bisa Merubah Harga Coba Hubungi Upline Anda ", false},
        {"agent", "A1", "UP 10 3333", "Agen Tidak Bisa Merubah Harga Coba Hubungi Upline Anda ", false},
        {"too few items", "M1", "UP 1111", "Format Belum Benar ", false},
        {"too many items", "M1", "UP 1 2 3 4 1111", "Format Belum Benar ", false},
        {"wrong PIN", "M1", "UP 10 9999", "PIN salah", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM job_quenue;");
        // Log lines are counted before the call, so only this case's line is inspected.
        const std::size_t logBefore = logLines("Terminal #5").size();
        up(c.kode, c.text);
        // The wrong-PIN reply is the UserTidakDikenal text with no timestamp appended.
        EXPECT_EQ(replies(c.kode), std::vector<std::string>{c.reply == "PIN salah" ? c.reply : c.reply + kNow});
        EXPECT_EQ(prices(), kUntouched);
        EXPECT_EQ(agentRebates(), "");
        EXPECT_EQ(deposit(c.kode), "10000");
        const auto log = logLines("Terminal #5");
        ASSERT_EQ(log.size(), logBefore + (c.logged ? 1 : 0));
        if (c.logged) {
            EXPECT_NE(log.back().find("SetHarga Kelompok Tidak Berhasil => UP "), std::string::npos) << log.back();
            // The logged line quotes the command but must not contain the PIN 1111.
            EXPECT_EQ(log.back().find("1111"), std::string::npos) << log.back();
        }
    }
}

TEST_F(GroupPriceTest, GroupWithoutRowsAnswersSuccess) {
    // M2's group KOSONG has no rows, yet the command answers success with 0 for both agent values
    // and still charges the fee.
    up("M2", "UP 10 5555");
    EXPECT_EQ(replies("M2"), std::vector<std::string>{"Update Harga Berhasil Dengan Rincian [Delaer to Master Rp.10], "
                                                      "[Agen to Master Rp.0], [Agen to Dealer Rp.0] " +
                                                      std::string(kNow)});
    EXPECT_EQ(prices(), kUntouched);
    EXPECT_EQ(deposit("M2"), "9900");
}

TEST_F(GroupPriceTest, LettersAreFound) {
    // A letter anywhere counts, at the start or the end; empty text, digits, a minus sign and an
    // underscore contain none.
    for (const char* t : {"a", "Z", "10x", "x10"}) EXPECT_TRUE(AdaHuruf(t)) << t;
    for (const char* t : {"", "10", "-5", "1_0"}) EXPECT_FALSE(AdaHuruf(t)) << t;
}

} // namespace
} // namespace qovrel::test
