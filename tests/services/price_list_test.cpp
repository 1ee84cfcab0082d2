#include "services/price_list.h"

#include "foundation/db/database_error.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

// Group G sells S5 and S10 of operator S; N10 of operator N has only a switched-off terminal;
// operator Q's products are not in the group. Resellers of every level; A has a rebate from D.
class PriceListTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, level, kode_kelompok, kode_upline) VALUES "
            "('M', 1, 'G', 'M'), ('D', 2, 'G', 'M'), ('A', 3, 'G', 'D'), ('B', 3, 'G', 'D'), ('E', 4, 'G', 'D'), ('X', 70000, 'G', 'X');");
        sql("INSERT INTO harga_agen (kode_kelompok, kode_reseller, kode_produk, rebat) VALUES ('G', 'A', 'D', 25), "
            "('LAIN', 'B', 'D', 99);");
        sql("INSERT INTO produk (kode_produk, harga_jual, kode_opr) VALUES ('S10', 10500, 'S'), ('S5', 5500, 'S'), "
            "('N10', 10600, 'N'), ('Q10', 9900, 'Q'), ('Q5', 5000, 'Q');");
        sql("INSERT INTO kelompok (kode_kelompok, kode_produk, harga_master, harga_dealer, harga, rebat_master, "
            "rebat_dealer, rebat) VALUES "
            "('G', 'S10', 10000, 10200, 10250, 100, 60, 40), ('G', 'S5', 5000, 5100, 5200, 100, 50, 50), "
            "('G', 'N10', 10100, 10200, 10300, 100, 50, 50), ('LAIN', 'S10', 1, 1, 1, 1, 1, 1);");
        // S10: the first active terminal row (terminal 16) fixes the price; 17's cheaper row and
        // 18's switched-off row do not count.
        sql("INSERT INTO parsing (kode_produk, terminal, active, harga_jual) VALUES ('S5', 16, 1, 4900), "
            "('S10', 16, 1, 10300), ('S10', 17, 1, 9000), ('S10', 18, 0, 20000), ('N10', 17, 0, 10000);");
    }
};

TEST_F(PriceListTest, PricesByLevelAndFallbacks) {
    struct Case {
        const char *name, *reseller, *opr;
        std::string list;
    };
    const std::vector<Case> cases = {
        // The master's group price stays when it is above the terminal's; else the terminal's.
        {"master", "M", "S", "S5=5000;S10=10300"},
        // Dealer price 10200 under the terminal's 10300: 10300 + rebat_master 100.
        {"dealer without agent rebate", "D", "S", "S5=5100;S10=10400"},
        // Agent rebate 25 (A -> D; D has none): master price + 25, lifted to 10300 + 25 + rebat_dealer 60.
        {"agent with rebate", "A", "S", "S5=5025;S10=10385"},
        // A rebate row of another group does not count.
        {"agent without rebate", "B", "S", "S5=5200;S10=10460"},
        {"other level", "E", "S", "S5=5000;S10=10460"},
        {"operator without an active terminal", "M", "N", "Daftar Harga Dasar  N10=10600"},
        {"operator outside the group", "D", "Q", "Daftar Harga Dasar  Q5=5000, Q10=9900"},
        {"operator without products", "D", "Z", "Maaf Kode:(Z) Tidak Di Temukan hubungi customer service kami"},
        {"unknown reseller", "NC", "S", "ERROR: Maaf Kode:(S) Tidak Di Temukan hubungi customer service kami"},
        {"level not a byte", "X", "S", "ERROR: Maaf Kode:(S) Tidak Di Temukan hubungi customer service kami"},
    };
    for (const Case& c : cases) EXPECT_EQ(CekHarga2(*ctx, c.reseller, c.opr), c.list) << c.name;
}

TEST_F(PriceListTest, DatabaseFailureIsNotAnAnswer) {
    sql("RENAME TABLE kelompok TO kelompok_gone;");
    EXPECT_THROW(CekHarga2(*ctx, "D", "S"), DatabaseError);
    sql("RENAME TABLE kelompok_gone TO kelompok;");
}

} // namespace
} // namespace qovrel::test
