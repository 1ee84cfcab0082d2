/*
 * Drives ClsProses on the demo installation with purchase and account handlers that do nothing,
 * then inspects what the entry itself writes. SetUp loads the demo data, stores a terminal value
 * for terminals 1 and 2 in ar_sql and only then loads the configuration. msg resolves the sender's
 * reseller code with KodeResellerDariHP and hands it, with the identity and text, to
 * ProsesSMSmasuk at ctx->now(). replies() reads the queued job_quenue rows addressed by ADMIN with
 * product '-' as "terminal:text", oldest first. The tests cover the identity challenge, inbox and
 * reply rows, PIN change and automatic terminal choice.
 */
#include "foundation/config_values.h"
#include "processing/cls_proses.h"
#include "rules/reply.h"
#include "support/test_db.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The demo installation with the example program folder, served by link terminal 1, without
// purchase or account handlers: what the entry itself writes.
class DemoEntryTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        useDemoInstallation();
        // These values are saved before getConfig so that the loaded configuration sees them.
        for (const char* t : {"1", "2"}) store.save("ar_sql", "Tarsim Media", std::string("ValueTerminal #") + t, "5");
        getConfig(*ctx);
    }

    void msg(const std::string& identity, const std::string& text) {
        proses.ProsesSMSmasuk(KodeResellerDariHP(*ctx, identity), identity, text, ctx->now(), 1, 1);
    }
    // (terminal, text) of the replies to `tujuan`, oldest first.
    std::vector<std::string> replies(const std::string& tujuan) {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT terminal, pesan FROM job_quenue WHERE kode_produk = '-' AND tujuan = ? "
                                     "AND kode_reseller = 'ADMIN' AND hp_reseller = 'ADMIN' ORDER BY id",
                                     {tujuan}))
            out.push_back(r.text("terminal") + ":" + r.text("pesan"));
        return out;
    }

    NoPurchaseHandlers purchase;
    NoAccountServices services;
    // Members are built in declaration order, so purchase and services exist before proses takes
    // references to them. ctx comes from DbTest.
    ClsProses proses{*ctx, purchase, services};
};

TEST_F(DemoEntryTest, DemoIdentitiesPassTheChallengeTest) {
    // Demo identities, including a phone number in both its 0 and +62 forms, are not challenged;
    // the guest identity is.
    for (const char* id : {"tarsim@p2p", "demoagen@p2p", "081200000002", "+6281200000002", "agenoff@p2p"})
        EXPECT_FALSE(proses.HPVerification(id)) << id;
    EXPECT_TRUE(proses.HPVerification("tamu@p2p"));
}

TEST_F(DemoEntryTest, RequestsLeaveTheInboxAndReplyRows) {
    msg("tarsim@p2p", "TRANSFER DA0002 k10000");
    msg("tarsim@p2p", "HALO apa kabar");
    msg("tarsim@p2p", "cekharga S 3333");
    msg("tarsim@p2p", "SALDO 9999");
    msg("agenoff@p2p", "SALDO");
    msg("tamu@p2p", "SALDO 3333");

    // Only tarsim's first three requests reach the inbox, each with its command code. "SALDO 9999"
    // from tarsim, and both requests from the other senders, leave no inbox row.
    EXPECT_THAT(inboxRows(), ElementsAre("DA0001@tarsim@p2p|TRANSFER DA0002 k10000|1|1|DA0001|TambahDeposit|0",
                                     "DA0001@tarsim@p2p|HALO apa kabar|1|1|DA0001|NC|0",
                                     "DA0001@tarsim@p2p|cekharga S 3333|1|1|DA0001|CekHarga|0"));
    EXPECT_THAT(replies("tarsim@p2p"),
                ElementsAre("1:Request Tambah Deposit Tidak Benar",
                            "1:NC format salah, periksa kembali penulisan pesan Anda. 2026-12-13 10:00:00",
                            "1:Maaf, PIN yang Anda kirim salah. Periksa kembali PIN Anda. 2026-12-13 10:00:00"));
    EXPECT_THAT(replies("agenoff@p2p"),
                ElementsAre("1:Maaf, akun Anda sedang tidak aktif. Hubungi upline atau CS kami. 2026-12-13 10:00:00"));
    // There are four reply rows: three for tarsim and one for the inactive agent. The guest gets
    // no reply, only a log line with the word after SALDO masked as ***.
    EXPECT_EQ(count("job_quenue"), 4u);
    const auto lines = logLines("Terminal #1");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], HasSubstr("tamu@p2p PESAN NON MEMBER=[SALDO ***]"));
}

TEST_F(DemoEntryTest, PinChangeConfirmsToTheSender) {
    msg("demoagen@p2p", "GANTIPIN 9090 3333");
    EXPECT_EQ(scalar("SELECT pin FROM reseller WHERE kode_reseller = 'DA0001'"), "9090");
    EXPECT_THAT(replies("demoagen@p2p"),
                ElementsAre("1:PIN untuk DA0001 (Agen Demo) berhasil diganti. Simpan PIN baru Anda baik-baik. "
                            "2026-12-13 10:00:00"));
}

TEST_F(DemoEntryTest, AutomaticChoiceTakesTheIdleLinkTerminal) {
    // With 0 for the terminal, the two replies to DA0002 go to link terminals 1 and then 2,
    // addressed to its identity agendua@p2p.
    ASSERT_TRUE(KirimBalasan(*ctx, "DA0002", "a", 0));
    ASSERT_TRUE(KirimBalasan(*ctx, "DA0002", "b", 0));
    EXPECT_THAT(replies("agendua@p2p"), ElementsAre("1:a", "2:b"));
    // Phone numbers go through the SMS sender terminal.
    ASSERT_TRUE(KirimBalasan(*ctx, "DM0001", "c", 0));
    EXPECT_THAT(replies("081100000001"), ElementsAre("11:c"));
}

} // namespace
} // namespace qovrel::test
