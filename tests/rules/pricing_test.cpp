#include "rules/pricing.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

// Group G sells P10 at 900 (master), 930 (dealer) and 950 (agent) with rebates 10 (master),
// 15 (dealer) and 5; the active parsing rows put the ceiling at 920.
class PricingTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO produk (kode_produk, nama_produk, harga_jual, status) VALUES "
            "('P10', 'Pulsa 10', 1000, 1), ('P20', 'Pulsa 20', 2000, 1), ('P30', 'Pulsa 30', 3000, 1),"
            "('P40', 'Pulsa 40', 4000, 1), ('P50', 'Pulsa 50', 5000, 1);");
        sql("INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga, harga_master, harga_dealer, rebat, "
            "rebat_master, rebat_dealer) VALUES "
            "('G', 'P10', 1, 950, 900, 930, 5, 10, 15),"
            "('G', 'P30', 1, 0, 800, 0, 5, 10, 15),"   // no price for dealers and agents
            "('G', 'P40', 1, 950, 900, 930, 5, 10, 15),"   // sold without an active parsing row
            "('G', 'P50', 1, 950, 900, 930, 5, 10, 15);");
        sql("INSERT INTO parsing (kode_produk, terminal, active, harga_jual) VALUES "
            "('P10', 1, '1', 910), ('P10', 2, '1', 920), ('P10', 3, '0', 5000),"
            "('P20', 1, '1', 2100), ('P40', 1, '0', 9999), ('P50', 1, '1', 950);");
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, status, kode_upline, level, kode_kelompok) "
            "VALUES ('M1', 'Master', 0, 1, '', 1, 'G'), ('D1', 'Dealer', 0, 1, 'M1', 2, 'G'),"
            "('A1', 'Agen', 0, 1, 'D1', 3, 'G'), ('A2', 'Agen rantai', 0, 1, 'D1', 3, 'G'),"
            "('A3', 'Agen putus', 0, 1, 'D1', 3, 'G'), ('D2', 'Dealer rantai', 0, 1, 'M1', 2, 'G');");
        // A2 -> U1 (7) -> U2 (5) -> no row: chain total 12 for an agent.
        // D2 -> X (1) -> Y (2) -> Z (4): a dealer walks two steps only.
        // A3 has no row of its own, so rows further up never count.
        sql("INSERT INTO harga_agen (kode_kelompok, kode_reseller, kode_produk, rebat) VALUES "
            "('G', 'A2', 'U1', 7), ('G', 'U1', 'U2', 5),"
            "('G', 'D2', 'X', 1), ('G', 'X', 'Y', 2), ('G', 'Y', 'Z', 4),"
            "('H', 'A3', 'D1', 50);");
    }

    std::string price(const std::string& reseller, const std::string& product) {
        return clsHarga(*ctx).GetHargaProduk(reseller, product);
    }
};

TEST_F(PricingTest, PriceByLevelRebateChainCeilingAndBasePrice) {
    struct Case {
        const char* reseller;
        const char* product;
        const char* expected;
        const char* why;
    };
    const Case cases[] = {
        {"M1", "P10", "900", "master price is not above the ceiling"},
        {"D1", "P10", "930", "dealer 930 > 920: ceiling + rebat_master"},
        {"A1", "P10", "940", "agent 950 > 920: ceiling + rebat + rebat_dealer"},
        {"A2", "P10", "912", "per-agent chain 12: harga_master + 12, test value 900"},
        {"D2", "P10", "903", "a dealer walks two steps of a three-row chain"},
        {"A3", "P10", "940", "a chain whose first row is missing adds nothing"},
        {"A1", "P20", "2100", "no group row: the highest active parsing price"},
        {"A1", "P99", "0", "no group row, no parsing row, no product: 0"},
        {"A2", "P30", "3000", "per-agent rebate ignored when the level price is 0; base price"},
        {"M1", "P30", "3000", "no active parsing row: ceiling 0, rebate 0 -> base price"},
        {"M1", "P40", "4000", "an inactive parsing row is no ceiling"},
        {"A1", "P40", "20", "ceiling 0: an agent pays the rebate alone"},
        {"A1", "P50", "950", "a test value equal to the ceiling keeps the level price"},
    };
    for (const Case& c : cases) EXPECT_EQ(price(c.reseller, c.product), c.expected) << c.why;
    EXPECT_TRUE(logLines("Terminal #5").empty());
}

TEST_F(PricingTest, NoProductRowFallsBackToTheBasePriceZero) {
    sql("INSERT INTO produk (kode_produk, nama_produk, harga_jual, status) VALUES ('P60', 'Pulsa 60', 6000, 1);");
    EXPECT_EQ(price("M1", "P60"), "6000");
    EXPECT_EQ(HargaJualProduk(*ctx, "P60"), 6000);
    EXPECT_EQ(HargaJualProduk(*ctx, "TIDAKADA"), 0);
}

TEST_F(PricingTest, TheChainWalkYieldsOncePerStep) {
    price("A2", "P10");
    EXPECT_EQ(pump.yields, 3);
    pump.yields = 0;
    price("A3", "P10"); // the chain ends at once, the walk still yields per step
    EXPECT_EQ(pump.yields, 3);
    pump.yields = 0;
    price("M1", "P10");
    EXPECT_EQ(pump.yields, 1);
}

TEST_F(PricingTest, UnusableResellerGivesNoPriceAndOneLogLine) {
    sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, status, level, kode_kelompok) VALUES "
        "('BIG', 'Level 300', 0, 1, 300, 'G');");
    EXPECT_EQ(price("NOPE", "P10"), "");
    EXPECT_EQ(price("BIG", "P10"), "");
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("GetHargaProduk KodeProduk=P10 KdReseller=NOPE"), std::string::npos);
    EXPECT_NE(lines[1].find("GetHargaProduk KodeProduk=P10 KdReseller=BIG"), std::string::npos);
    // CekHrg passes the failure on as "", which callers refuse.
    EXPECT_EQ(CekHrg(*ctx, "NOPE", "P10"), "");
    EXPECT_EQ(CekHrg(*ctx, "A1", "P10"), "940");
}

TEST_F(PricingTest, OverflowsAreErrorsNotWrappedPrices) {
    // rebat + rebat_dealer leaves 16 bits.
    sql("INSERT INTO produk (kode_produk, nama_produk, harga_jual, status) VALUES ('R16', 'r', 100, 1), "
        "('R32', 'r', 100, 1);");
    sql("INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga, harga_master, harga_dealer, rebat, "
        "rebat_master, rebat_dealer) VALUES ('G', 'R16', 1, 950, 900, 930, 30000, 10, 30000),"
        "('G', 'R32', 1, 950, 2147483640, 930, 5, 10, 15);");
    EXPECT_EQ(price("A1", "R16"), "");
    // harga_master + per-agent rebate leaves 32 bits.
    EXPECT_EQ(price("A2", "R32"), "");
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("GetHargaProduk KodeProduk=R16 KdReseller=A1"), std::string::npos);
    EXPECT_NE(lines[1].find("GetHargaProduk KodeProduk=R32 KdReseller=A2"), std::string::npos);
}

TEST_F(PricingTest, ChainSumBeyond16BitsFailsThePriceAndBeyond32BitsIsDropped) {
    sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, status, level, kode_kelompok) VALUES "
        "('W', 'Wide', 0, 1, 3, 'G'), ('V', 'Very wide', 0, 1, 3, 'G');");
    // 20000 + 20000 fits the 32-bit sum but not the 16-bit rebate of the price: no price.
    sql("INSERT INTO harga_agen (kode_kelompok, kode_reseller, kode_produk, rebat) VALUES "
        "('G', 'W', 'W2', 20000), ('G', 'W2', 'W3', 20000),"
        "('G', 'V', 'V2', 2000000000), ('G', 'V2', 'V3', 2000000000);");
    EXPECT_EQ(price("W", "P10"), "");
    // The 32-bit sum itself overflows: the walk logs and gives 0, and the price goes on without it.
    EXPECT_EQ(price("V", "P10"), "940");
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("GetHargaProduk KodeProduk=P10 KdReseller=W"), std::string::npos);
    EXPECT_NE(lines[1].find("GetRebatPerAgen [G;V;3]{Total Rebat=2000000000}"), std::string::npos);
}

} // namespace
} // namespace qovrel::test
