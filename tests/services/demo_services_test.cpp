/*
 * Drives the demo installation's price list, electricity token and bill payment, plus the stock
 * and rebate commands, through the path the link reader uses. The msg helper first offers a text
 * to TrxWithProduk. Only when that declines does it pass the text to ProsesSMSmasuk, so
 * product-shaped texts become jobs and keyword texts become commands. Replies are the job_quenue
 * rows whose product is "-", in insert order. job() reads the single row queued for one product.
 */
#include "foundation/config_values.h"
#include "processing/cls_proses.h"
#include "processing/purchase.h"
#include "rules/reply.h"
#include "services/account_commands.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

// What the demo installation offers a newcomer beside purchases, sent as the demo agent's texts
// after the link reader's cleaning: a price list, an electricity token and a bill payment.
class DemoServicesTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        useDemoInstallation();
        getConfig(*ctx);
    }
    void msg(const std::string& identity, const std::string& text) {
        const std::string member = KodeResellerDariHP(*ctx, identity);
        // A false result means the text was not taken as a product purchase, so the same text goes
        // on to the command processor.
        if (!proses.TrxWithProduk(member, identity, text, 1))
            proses.ProsesSMSmasuk(member, identity, text, ctx->now(), 1, 1);
    }
    std::vector<std::string> replies() {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT pesan FROM job_quenue WHERE kode_produk = '-' ORDER BY id"))
            out.push_back(r.text("pesan"));
        return out;
    }
    std::string job(const std::string& produk) {
        return scalar("SELECT CONCAT_WS('|', tujuan, pesan, terminal) FROM job_quenue WHERE kode_produk = '" + produk +
                      "'");
    }
    std::string deposit() { return scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'DA0001'"); }

    PurchaseProcessor purchase{*ctx};
    AccountCommands services{*ctx};
    // Members are initialised in declaration order, so purchase and services already exist when
    // the processor takes them.
    ClsProses proses{*ctx, purchase, services};
};

TEST_F(DemoServicesTest, PriceListTokenAndBill) {
    msg("demoagen@p2p", "CEKHARGA S 3333");
    ASSERT_EQ(replies().size(), 1u);
    // The price list for prefix S is one line of code=price pairs separated by semicolons.
    EXPECT_EQ(replies()[0], "S?=900;S5=5950;S10=10900;S20=20800;S25=25750;S50=50400;S100=99500");

    msg("demoagen@p2p", "12345678901 20 081234567890 3333");
    // The short form "meter nominal phone PIN" becomes product PLN20, with the meter number as
    // destination and terminal 3 as sender.
    EXPECT_EQ(job("PLN20"), "12345678901|PLN20.12345678901.081234567890@pusat|3");

    const std::string before = deposit();
    msg("demoagen@p2p", "BAYAR PLNB 532100001234 152500 3333");
    EXPECT_EQ(job("ADM-PLN"), "532100001234|BAYAR.PLNB.532100001234.152500@pusat|3");
    // The whole bill amount, 152500, is taken from DA0001's deposit. Both readings are parsed as
    // numbers before subtracting.
    EXPECT_EQ(std::stoll(before) - std::stoll(deposit()), 152500);
    // Two replies so far: the price list and the bill notice. The token purchase queued no "-"
    // reply.
    ASSERT_EQ(replies().size(), 2u) << ::testing::PrintToString(replies());
    EXPECT_EQ(replies()[1].rfind("Pembayaran tagihan 532100001234 sebesar Rp.152,500 oleh DA0001 (Agen Demo) sedang "
                                 "diproses.",
                                 0),
              0u)
        << replies()[1];
}

TEST_F(DemoServicesTest, MasterManagesStockAndRebatesAgentsCannot) {
    // From the master's identity, STK with a terminal number lists that terminal's stock per
    // product, and UP sets DD0001's rebate to 30. The agent's stock change is refused.
    msg("081100000001", "STK 16");
    msg("081100000001", "UP DD0001 30 1111");
    msg("demoagen@p2p", "STK 16 S10 OFF");
    const auto sent = replies();
    ASSERT_EQ(sent.size(), 3u) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent[0], "Terminal:16=>S10 0>S100 0>S20 0>S25 0>S5 0>S50 0");
    EXPECT_EQ(sent[1].rfind("Update Rebat(30) Untuk (DD0001) Berhasil ", 0), 0u) << sent[1];
    EXPECT_EQ(sent[2].rfind("Maaf Perintah Stok Terminal Tidak Di ijinkan ", 0), 0u) << sent[2];
    EXPECT_EQ(scalar("SELECT rebat FROM harga_agen WHERE kode_reseller = 'DD0001'"), "30");
    // The refused stock command left every parsing row active.
    EXPECT_EQ(count("parsing", "active = 0"), 0u);
}

} // namespace
} // namespace qovrel::test
