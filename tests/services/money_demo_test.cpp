// The money commands that the README and schema/demo.sql offer a newcomer, sent as the demo agent's
// peer would send them (the reader has upper-cased the text and made its dots blanks).
#include "foundation/config_values.h"
#include "processing/cls_proses.h"
#include "services/account_commands.h"
#include "support/test_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Sends each money command the demo installation offers through ProsesSMSmasuk, as reseller DA0001
// from one identity, and checks every answer and the resulting deposits. SetUp reads whether
// deposits are cut at the start of a transaction from a reply setting before loading
// configuration. It then sets the clock to the waiting bank payment's own time, so that payment
// counts as today. No purchase handling is wired in, so only the account commands act. replies
// returns every queued text for an identity, oldest first, and deposit parses the leading number
// of a reseller's deposit.
class MoneyDemoTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        useDemoInstallation();
        // The setting is looked up by its reply name and stored as an integer before getConfig
        // runs.
        rt.potongDepositDiAwal = static_cast<int>(BalasanAngka(*ctx, "Potong deposit reseller di awal transaksi"));
        getConfig(*ctx);
        // The waiting bank payment was written when the demo was loaded: that is "today".
        clock.set(scalar("SELECT datetime_transaksi FROM transaksi WHERE kode_transaksi = 'bkpn-123456'"));
    }
    void send(const std::string& text) { proses.ProsesSMSmasuk("DA0001", "tarsim@p2p", text, ctx->now(), 1, 1); }
    std::vector<std::string> replies(const std::string& tujuan) {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT pesan FROM job_quenue WHERE tujuan = ? ORDER BY id", {tujuan}))
            out.push_back(r.text("pesan"));
        return out;
    }
    std::int64_t deposit(const std::string& kode) {
        return leadingNumber(scalar("SELECT deposit FROM reseller WHERE kode_reseller = '" + kode + "'"));
    }

    NoPurchaseHandlers purchase;
    AccountCommands services{*ctx};
    ClsProses proses{*ctx, purchase, services};
};

TEST_F(MoneyDemoTest, EveryCommandOfTheDemoAnswers) {
    // The nine commands run in this order: deposit transfer, point cash-out, point gift, deposit
    // reduction with K, debt payment with B, rebate cash-out, personal ad, bank confirmation and
    // bank payment cancel.
    for (const char* text : {"TRANSFER DA0002 20000 3333", "POIN 100 3333", "JUALPOIN 100 AGENDUA@P2P 3333",
                             "TRANSFER DA0004 K10000 3333", "TRANSFER DA0004 B25000 3333", "CAIRREBAT 3333",
                             "PROMO PULSA MURAH 3333", "KONFIRMASI 100011 BCA 3333", "BKPNBATAL 123456"})
        send(text);
    EXPECT_THAT(replies("tarsim@p2p"),
                ElementsAre(StartsWith("Deposit Rp.20,000 berhasil ditambahkan ke DA0002 (Agen Dua)"),
                            StartsWith("Tukar 100 poin berhasil, sisa 150 poin (DA0001)"),
                            StartsWith("Transfer 100 poin ke DA0002 berhasil, sisa 50 poin"),
                            StartsWith("deposit rp.-10,000 berhasil Dikurangi ke DA0004 (Agen Bawah)"),
                            StartsWith("Pembayaran Piutang DA0004 Sebesar Rp.25000 Berhasil Sisa Hutang Rp.0"),
                            StartsWith("Saldo Awal DA0001 Rp.491,000 Bonus Telah Di Akumulasikan Sebesar Rp.7,500"),
                            StartsWith("Iklan pribadi Anda sudah aktif, biaya Rp.100"),
                            StartsWith("Transfer Rp.100011 belum kami terima"),
                            StartsWith("Pembatalan Pembayaran Kode (123456) Telah Berhasil")));
    // The 20000 sent to DA0002 is the only debit written in the expected sum; every other term is
    // a credit to DA0001.
    EXPECT_EQ(deposit("DA0001"), 500000 - 20000 + 1000 + 10000 + 7500 + 50000);
    EXPECT_EQ(deposit("DA0002"), 95000);
    EXPECT_EQ(deposit("DA0004"), 50000);
}

TEST_F(MoneyDemoTest, TicketOrder) {
    // The ticket test uses its own clock instead of the bank payment's time.
    clock.set("2026-12-13 10:00:00");
    send("TIKET 150000 3333");
    // The ordered 150000 comes back as an exact amount of 150011 to transfer.
    EXPECT_THAT(replies("tarsim@p2p"), ElementsAre(StartsWith("Tiket deposit Anda: transfer TEPAT Rp.150011")));
}

} // namespace
} // namespace qovrel::test
