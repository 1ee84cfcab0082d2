/*
 * Runs the real PurchaseProcessor on the demo installation, served by link terminal 1, and checks
 * the jobs queued for each routed terminal, the inbox rows and the refusal replies. msg resolves
 * the member with KodeResellerDariHP, offers the text to TrxWithProduk, and passes it to
 * ProsesSMSmasuk only when that returns false. job_quenue rows are split by kode_produk: '-' marks
 * replies, and anything else is a job.
 */
#include "foundation/config_values.h"
#include "processing/cls_proses.h"
#include "processing/purchase.h"
#include "rules/reply.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qovrel::test {
namespace {

// The demo installation with the example program folder, served by link terminal 1, with the
// settings its loader would set: purchase texts of every form from the demo agent.
class PurchaseDemoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        useDemoInstallation();
        // The deposit setting is read by that description through BalasanAngka and narrowed to
        // int.
        rt.potongDepositDiAwal = static_cast<int>(BalasanAngka(*ctx, "Potong deposit reseller di awal transaksi"));
        rt.resellerPrioritasItems = 2;
        // Runs after the rt settings are in place.
        getConfig(*ctx);
    }

    void msg(const std::string& identity, const std::string& text) {
        const std::string member = KodeResellerDariHP(*ctx, identity);
        if (!proses.TrxWithProduk(member, identity, text, 1))
            proses.ProsesSMSmasuk(member, identity, text, ctx->now(), 1, 1);
    }
    std::vector<std::string> jobs() {
        std::vector<std::string> out;
        // One string per job: product, destination, command text, member, identity, line_gate,
        // terminal and trx_id.
        for (const Row& r : db.query("SELECT * FROM job_quenue WHERE kode_produk <> '-' ORDER BY id"))
            out.push_back(r.text("kode_produk") + "|" + r.text("tujuan") + "|" + r.text("pesan") + "|" +
                          r.text("kode_reseller") + "|" + r.text("hp_reseller") + "|" + r.text("line_gate") + "|" +
                          r.text("terminal") + "|" + r.text("trx_id"));
        return out;
    }
    std::vector<std::string> replies() {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT tujuan, pesan FROM job_quenue WHERE kode_produk = '-' ORDER BY id"))
            out.push_back(r.text("tujuan") + ":" + r.text("pesan"));
        return out;
    }

    PurchaseProcessor purchase{*ctx};
    NoAccountServices services;
    ClsProses proses{*ctx, purchase, services};
};

TEST_F(PurchaseDemoTest, EveryFormEndsAsAJobForTheRoutedTerminal) {
    // Four messages give five jobs, because the M form carries two items. Each item is numbered in
    // turn from 1001, and only the open product S? carries its nominal, 25000, in trx_id.
    msg("demoagen@p2p", "S?25000.081234567890.3333.9");
    msg("demoagen@p2p", "ISI 081234567891 10 3333");
    msg("demoagen@p2p", "081234567892 10 3333 4");
    msg("demoagen@p2p", "M M081234567893 10.M085612345678 10.3333");
    // S10 and N10 go to the bridge terminal 3, the first of their terminals without a transaction today
    EXPECT_EQ(jobs(), (std::vector<std::string>{
                          "S?|081234567890|S25000.081234567890#9@pusat|DA0001|demoagen@p2p|1|3|1001#1#25000",
                          "S10|081234567891|S10.081234567891@pusat|DA0001|demoagen@p2p|1|3|1002#1#0",
                          "S10|081234567892|S10.081234567892.4@pusat|DA0001|demoagen@p2p|1|3|1003#1#0",
                          "S10|081234567893|S10.081234567893@pusat|DA0001|demoagen@p2p|1|3|1004#1#0",
                          "N10|085612345678|N10.085612345678@pusat|DA0001|demoagen@p2p|1|3|1005#1#0",
                      }));
    // The ISI, bare-number and M forms are recorded as "ISI" texts, one per item. The sixth field
    // holds the tag: 9, empty, or 4.
    EXPECT_EQ(inboxRows(), (std::vector<std::string>{
                           "DA0001@demoagen@p2p|S?25000.081234567890.3333.9|1|1|DA0001|9|3",
                           "DA0001@demoagen@p2p|ISI 081234567891 10 3333|1|1|DA0001||3",
                           "DA0001@demoagen@p2p|ISI 081234567892 10 3333 4|1|1|DA0001|4|3",
                           "DA0001@demoagen@p2p|ISI 081234567893 10 3333|1|1|DA0001||3",
                           "DA0001@demoagen@p2p|ISI 085612345678 10 3333|1|1|DA0001||3",
                       }));
    EXPECT_TRUE(replies().empty()) << ::testing::PrintToString(replies());
}

TEST_F(PurchaseDemoTest, LeastUsedRoutingMovesToTheModemWhenTheBridgeHasWorkToday) {
    // A transaction today on terminal 3 for S10 should move S10 to terminal 16 and its command
    // form, while N10 stays on terminal 3.
    db.execute("INSERT INTO transaksi (kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, "
               "kode_reseller, hp_reseller, terminal, status) VALUES ('1', ?, ?, 'S10', '0811', 'DA0002', "
               "'agendua@p2p', 3, 1)",
               {ctx->now(), ctx->now()});
    purchase.TrxMultiM("DA0001", "demoagen@p2p", "M081234567893 10.M085612345678 10.3333", 1);
    const auto queued = jobs();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], "S10|081234567893|*858*081234567893*10000#|DA0001|demoagen@p2p|1|16|1001#1#0");
    EXPECT_EQ(queued[1], "N10|085612345678|N10.085612345678@pusat|DA0001|demoagen@p2p|1|3|1002#1#0");
}

TEST_F(PurchaseDemoTest, DemoRefusals) {
    // S10 in the product form is the open product S? with nominal 10: below its minimum
    msg("demoagen@p2p", "S10.081234567890.3333");
    // N100 is disturbed
    msg("demoagen@p2p", "ISI 085612345678 100 3333");
    // a physical voucher already given goes to the voucher terminal
    msg("demoagen@p2p", "ISI 081299990000 5 3333");
    // Three messages are expected to give two refusals and one job: the voucher S5 on terminal 20.
    const auto sent = replies();
    ASSERT_EQ(sent.size(), 2u) << ::testing::PrintToString(sent);
    // rfind at position 0 compares only a prefix, so the bracketed tail of the text is not
    // checked.
    EXPECT_EQ(sent[0].rfind("demoagen@p2p:GAGAL!!!, Transaksi Produk:(S?10), No/id:(081234567890) Tidak Valid, Reason: "
                            "Nominal Terlalu Kecil! Minimal (5000) [",
                            0),
              0u);
    EXPECT_EQ(sent[1].rfind("demoagen@p2p:(PRODUK GANGGUAN) GAGAL: produk N100 (N100) ke 085612345678", 0), 0u);
    EXPECT_EQ(jobs(), std::vector<std::string>{"S5|081299990000|VCR.S5.081299990000|DA0001|demoagen@p2p|1|20|1001#1#0"});
}

} // namespace
} // namespace qovrel::test
