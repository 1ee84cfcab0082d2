/*
 * Checks how a terminal is chosen for a product request. The ways covered are the physical-voucher
 * route, distribution keys, product lists in candidate entries, random, least-used and
 * priority-level choice, and the module filter. Each test builds terminal and parsing rows through
 * terminalFor, sets the rt switches, and compares the route strings or terminal numbers the
 * routing functions return. A route reads command;;@target;;terminal, and the target part is empty
 * when the row's target is '-'. Depending on the function, no choice shows as ';;;;', an empty
 * string, "NC" or "0".
 */
#include "rules/routing.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

#include <set>

namespace qovrel::test {
namespace {

class RoutingTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A fixed clock puts the transaksi rows of the least-used test on today or the day before,
        // as each row intends.
        clock.set("2026-12-13 10:00:00");
        // rebatPrioritas picks how SearchParsing chooses; the least-used and priority-level tests
        // set it to 1 and 2.
        rt.rebatPrioritas = 0;
        // R1's address contains Medan, and R1 and R2 share group GOLD; R3 has neither a group nor
        // a matching area, so only the destination prefix can steer it.
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, alamat, pin, status, level, kode_kelompok) "
            "VALUES ('R1', 'Ani', 100000, 'Kota Medan', '1234', 1, 1, 'GOLD'), "
            "('R2', 'Budi', 100000, 'Bandung', '1234', 1, 1, 'GOLD'), "
            "('R3', 'Citra', 100000, 'Surabaya', '1234', 1, 1, '');");
    }

    // A switched-on terminal with an active row of the product.
    void terminalFor(int terminal, const std::string& produk, int prioritas = 1, const std::string& modul = "GSM") {
        // NOT EXISTS lets one terminal take several products without a second terminal row.
        sql("INSERT INTO terminal (terminal, modul, status) SELECT " + std::to_string(terminal) + ", '" + modul +
            "', 1 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM terminal WHERE terminal = " + std::to_string(terminal) +
            ");");
        // Each row's command is 'T<n>.<tujuan>' and its target '-', so a route through terminal n
        // reads 'Tn.<tujuan>;;;;n'.
        sql("INSERT INTO parsing (kode_produk, terminal, active, prioritas, harga_beli, harga_jual, cmd, target) VALUES "
            "('" + produk + "', " + std::to_string(terminal) + ", '1', " + std::to_string(prioritas) +
            ", 10000, 10500, 'T" + std::to_string(terminal) + ".<tujuan>', '-');");
    }

    // Rows belong to R9, outside the fixture's resellers; only terminal, product, status and time
    // matter to the counts.
    void transaksi(int terminal, const std::string& produk, int status, const std::string& when) {
        sql("INSERT INTO transaksi (kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, "
            "kode_reseller, hp_reseller, terminal, status) VALUES ('1', '" + when + "', '" + when + "', '" + produk +
            "', '0812', 'R9', '0899', " + std::to_string(terminal) + ", " + std::to_string(status) + ");");
    }
};

TEST_F(RoutingTest, PhysicalVoucherGoesToTheLowestVoucherTerminalEvenWhenInactive) {
    terminalFor(3, "S10");
    // Both voucher terminals are switched off and terminal 7's row is inactive, yet 7 wins for a
    // number listed in fisik, being the lower number.
    sql("INSERT INTO terminal (terminal, modul, status) VALUES (9, 'Voucher Fisik', 0), (7, 'Voucher Fisik', 0);");
    sql("INSERT INTO parsing (kode_produk, terminal, active, prioritas, cmd, target) VALUES "
        "('S10', 7, '0', 1, 'FIS.<tujuan>', 'GUDANG'), ('S10', 9, '1', 1, 'FIS9.<tujuan>', '-');");
    sql("INSERT INTO fisik (kode_produk, tujuan) VALUES ('S10', '0812555');");
    EXPECT_EQ(SearchParsing(*ctx, "R1", "S10", "0812555"), "FIS.<tujuan>;;@GUDANG;;7");
    // A destination missing from fisik gives NC, and SearchParsing falls back to the ordinary
    // route through terminal 3.
    EXPECT_EQ(RuteFisik(*ctx, "S10", "0812666"), "NC");
    EXPECT_EQ(SearchParsing(*ctx, "R1", "S10", "0812666"), "T3.<tujuan>;;;;3");
}

TEST_F(RoutingTest, DistributionKeysInOrderAreaResellerGroupPrefix) {
    // Terminal 15 has an S10 row but no key, so it is never chosen.
    for (int t : {11, 12, 13, 14, 15}) terminalFor(t, "S10");
    struct Case {
        const char* removeKey; // the row removed before this case
        const char* member;
        const char* terminal;
    };
    // Only the area row is active, yet the reseller, group and prefix rows at status 0 still steer
    // the route.
    sql("INSERT INTO hlr_distribution (nomor_prefik, tujuan, status) VALUES (';MEDAN;', '11', '1'), "
        "(';R1;R2;', '12', '0'), (';GOLD;', '13', '0'), (';081255;', '14', '0');");
    // R1 lives in Medan; R2 is named by a key; R3 has no group and goes by the destination prefix.
    for (const Case& c : {Case{"", "R1", "11"}, Case{";MEDAN;", "R1", "12"}, Case{";R1;R2;", "R2", "13"},
                          Case{"", "R3", "14"}}) {
        SCOPED_TRACE(c.member);
        // Each case first removes the key that matched last, so the next key in the order is
        // reached: area 11, reseller list 12, group 13, prefix 14.
        if (*c.removeKey) sql(std::string("DELETE FROM hlr_distribution WHERE nomor_prefik = '") + c.removeKey + "';");
        const std::string route = SearchParsing(*ctx, c.member, "S10", "08125551234");
        EXPECT_EQ(route, std::string("T") + c.terminal + ".<tujuan>;;;;" + c.terminal);
    }
    sql("DELETE FROM hlr_distribution WHERE nomor_prefik = ';081255;';");
    // With every key gone, R3 has no distribution terminal.
    EXPECT_EQ(CariTerminalDistribusi(*ctx, "R3", "08125551234"), "NC");
}

TEST_F(RoutingTest, AreaKeysComeOnlyFromActiveRows) {
    terminalFor(11, "S10");
    // The key is lower case while the address says Medan, so the area match ignores case, but only
    // once the row is active.
    sql("INSERT INTO hlr_distribution (nomor_prefik, tujuan, status) VALUES (';medan;', '11', '0');");
    EXPECT_EQ(TerminalArea(*ctx, "R1"), "NC");
    sql("UPDATE hlr_distribution SET status = '1';");
    EXPECT_EQ(TerminalArea(*ctx, "R1"), "11");
    // R2's address is Bandung, which no key names.
    EXPECT_EQ(TerminalArea(*ctx, "R2"), "NC");
}

TEST_F(RoutingTest, ProductListOfAnEntryNamesWholeCodes) {
    // Terminal 3 serves four codes that share letters with S10; terminal 4 serves S1 only.
    for (const char* p : {"S1", "S10", "S100", "AS10"}) terminalFor(3, p);
    terminalFor(4, "S1");
    // An entry 'n(list,)' admits terminal n only for the codes in its list, compared whole and
    // without regard to case. So s10 matches while S1, S100 and AS10 do not, and with no terminal
    // admitted the result is an empty string.
    EXPECT_EQ(RandomTerminalAlih(*ctx, "S10", "3(S10,)"), "3");
    EXPECT_EQ(RandomTerminalAlih(*ctx, "s10", "3(S10,)"), "3");
    EXPECT_EQ(RandomTerminalAlih(*ctx, "S1", "3(S10,)"), "");
    EXPECT_EQ(RandomTerminalAlih(*ctx, "S100", "3(S10,)"), "");
    EXPECT_EQ(RandomTerminalAlih(*ctx, "AS10", "3(S10,)"), "");
    // An entry without a list admits its terminal for any product it has an active row for.
    EXPECT_EQ(RandomTerminalAlih(*ctx, "S1", "3(S10,);4"), "4");
    // a terminal without an active row of the product is no candidate
    EXPECT_EQ(RandomTerminalAlih(*ctx, "S100", "4;4(S100,)"), "");
}

TEST_F(RoutingTest, RandomChoiceCanDrawEveryCandidate) {
    for (int t : {3, 4, 5}) terminalFor(t, "S10");
    std::set<std::string> drawn;
    // If the three were equally likely, missing one in 300 draws would have a chance of about 3 ×
    // (2/3)^300.
    for (int i = 0; i < 300; ++i) drawn.insert(RandomTerminalAlih(*ctx, "S10", "3;4;5"));
    EXPECT_EQ(drawn, (std::set<std::string>{"3", "4", "5"}));
    drawn.clear();
    for (int i = 0; i < 300; ++i) drawn.insert(TerminalAktifProduk(*ctx, "S10"));
    EXPECT_EQ(drawn, (std::set<std::string>{"3", "4", "5"}));
    // Terminals 7 and 8 have no S10 rows, so there is no candidate.
    EXPECT_EQ(RandomTerminalAlih(*ctx, "S10", "7;8"), "");
}

TEST_F(RoutingTest, LeastUsedTodayWins) {
    rt.rebatPrioritas = 1;
    for (int t : {3, 4, 5}) terminalFor(t, "S10");
    transaksi(3, "S10", 1, "2026-12-13 08:00:00");
    transaksi(4, "S10", 0, "2026-12-13 08:00:00"); // failed: no load
    transaksi(5, "S10", 1, "2026-12-12 23:59:59"); // yesterday
    // Counts are 3:1, 4:0 (status 0 and yesterday's rows are not counted), 5:0; the tie goes to 4.
    EXPECT_EQ(PrioritasStokHabisRata(*ctx, "S10", "3;4;5"), "4");
    transaksi(4, "S10", 2, "2026-12-13 09:00:00");
    // Now 3:1, 4:1, 5:0.
    EXPECT_EQ(PrioritasStokHabisRata(*ctx, "S10", "3;4;5"), "5");
    transaksi(5, "S10", 1, "2026-12-13 09:00:00");
    transaksi(5, "S10", 1, "2026-12-13 09:30:00");
    transaksi(3, "S10", 2, "2026-12-13 09:40:00");
    transaksi(4, "S20", 1, "2026-12-13 09:40:00"); // another product
    // 3: two rows, 4: one row, 5: two rows
    EXPECT_EQ(PrioritasStokHabisRata(*ctx, "S10", "3;4;5"), "4");
    // R3 has no distribution key, so SearchParsing with rebatPrioritas 1 makes the same least-used
    // choice.
    EXPECT_EQ(SearchParsing(*ctx, "R3", "S10", "0899"), "T4.<tujuan>;;;;4");
}

TEST_F(RoutingTest, PriorityLevelMovesUpWhenALevelRunsDryAndWraps) {
    rt.rebatPrioritas = 2;
    // Three levels, so the level after 3 wraps to 1.
    rt.resellerPrioritasItems = 3;
    terminalFor(3, "S10", 1);
    terminalFor(4, "S10", 1);
    terminalFor(6, "S20", 2);
    rt.PrioritasTerminal = 2;
    EXPECT_EQ(PrioritasTerminal(*ctx, "S10", "3;4"), ""); // 2 -> 3 -> 1, nothing for this request
    EXPECT_EQ(rt.PrioritasTerminal, 1);
    // The level reached by the previous call is kept and now serves S10.
    EXPECT_EQ(PrioritasTerminal(*ctx, "S10", "3;4"), "3");
    EXPECT_EQ(rt.PrioritasTerminal, 1);
    // level 1 has nothing for S20: the level moves to 2 and stays there
    EXPECT_EQ(PrioritasTerminal(*ctx, "S20", "3;6"), "6");
    EXPECT_EQ(rt.PrioritasTerminal, 2);
    // SearchParsing with rebatPrioritas 2 follows the current level, 2, to terminal 6.
    EXPECT_EQ(SearchParsing(*ctx, "R3", "S20", "0899"), "T6.<tujuan>;;;;6");
}

TEST_F(RoutingTest, ModuleFilterDropsModemsAndBridgesUnlessNothingElseIsLeft) {
    terminalFor(3, "S10", 1, "GSM SMS Module");
    terminalFor(4, "S10", 1, "Qovrel Bridge");
    terminalFor(5, "S10", 1, "Modem Lain");
    // With antrianTerkecil 0 the list comes back unchanged.
    EXPECT_EQ(SaringModul(*ctx, "3;4;5"), "3;4;5");
    rt.antrianTerkecil = 1;
    // With it set, terminals 3 and 4 are dropped for their module names and 5 remains.
    EXPECT_EQ(SaringModul(*ctx, "3;4;5"), "5");
    // When dropping would leave nothing, the list is kept whole.
    EXPECT_EQ(SaringModul(*ctx, "3;4"), "3;4");
    // RandomTerminalAlih draws only from the filtered list.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RandomTerminalAlih(*ctx, "S10", "3;4;5"), "5");
}

TEST_F(RoutingTest, NoUsableTerminalGivesAnEmptyRoute) {
    terminalFor(3, "S10");
    sql("UPDATE terminal SET status = 0 WHERE terminal = 3;");
    // TerminalAktifProduk answers "0" when no switched-on terminal has the product.
    EXPECT_EQ(TerminalAktifProduk(*ctx, "S10"), "0");
    // A switched-off terminal, an unknown product and an inactive row each give the empty route.
    EXPECT_EQ(SearchParsing(*ctx, "R3", "S10", "0899"), ";;;;");
    EXPECT_EQ(SearchParsing(*ctx, "R3", "NOPE", "0899"), ";;;;");
    sql("UPDATE terminal SET status = 1 WHERE terminal = 3;");
    sql("UPDATE parsing SET active = '0' WHERE terminal = 3;");
    EXPECT_EQ(SearchParsing(*ctx, "R3", "S10", "0899"), ";;;;");
}

} // namespace
} // namespace qovrel::test
