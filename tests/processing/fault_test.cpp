/*
 * Checks ClsProses when a DatabaseError strikes mid-request. The fault comes from a
 * RecordingServices call named in faultIn, from a table hidden by HiddenTable, or from a
 * FailingTrigger on a write. FaultEntryTest adds the retry reply template and log helpers.
 * FaultPurchaseTest seeds one routable product and builds its own ClsProses over the real
 * PurchaseProcessor, so job, inbox, transaction, deposit and LastTRXID state can be checked after
 * the failure.
 */
#include "message_fixture.h"
#include "processing/purchase.h"
#include "rules/reply.h"
#include "support/fault_injection.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qovrel::test {
namespace {

// A database fault inside a request is never its answer: the request ends with one log line
// (PIN masked) and at most one "cannot process now" reply, and nothing else is written.
class FaultEntryTest : public MessageTest {
protected:
    // 'Coba lagi: <pesan>' is the reply the tests expect. Its <pesan> is the request text with the
    // PIN word replaced by ***.
    void SetUp() override {
        MessageTest::SetUp();
        sql("INSERT INTO configuration (kode, parsing, level) VALUES "
            "('GagalDiprosesSementara', 'Coba lagi: <pesan>', 2);");
    }
    // Only log lines tagged for terminal 5 are read.
    std::vector<std::string> log() { return logLines("Terminal #5"); }
    bool logMentions(const std::string& text) {
        const auto lines = log();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

// STOK has no PIN word, so its reply repeats the text unchanged.
TEST_F(FaultEntryTest, AFaultInAnAccountCommandEndsTheRequestWithOneReply) {
    struct Case {
        const char* text;
        const char* service;
        const char* reply;
    };
    for (const Case& c : {Case{"HARGA S10 1234", "CekHarga2", "Coba lagi: HARGA S10 ***"},
                          Case{"SAL 1234", "CekSaldo", "Coba lagi: SAL ***"},
                          Case{"STOK", "StokTerminal", "Coba lagi: STOK"}}) {
        SCOPED_TRACE(c.text);
        // job_quenue and inbox are emptied per case so replies and count see only this case. The
        // log is not emptied, so growth is measured from before.
        sql("DELETE FROM job_quenue;");
        sql("DELETE FROM inbox;");
        const std::size_t before = log().size();
        // Each iteration replaces faultIn, so earlier cases' services no longer throw.
        services.faultIn = c.service;
        msg("R1", "ani@p2p", c.text);
        EXPECT_EQ(replies("ani@p2p"), std::vector<std::string>{c.reply});
        EXPECT_EQ(count("inbox"), 0u); // the request ended: not recorded as handled
        const auto lines = log();
        ASSERT_EQ(lines.size(), before + 1);
        // The last line carries the DatabaseError message thrown by rec.
        EXPECT_NE(lines.back().find("Lost connection"), std::string::npos) << lines.back();
        EXPECT_EQ(lines.back().find("1234"), std::string::npos) << lines.back();
    }
}

TEST_F(FaultEntryTest, AnUnreadableIdentityIsNeitherTamperedNorAStranger) {
    // The table stays hidden while gone is alive. Both lookups must throw instead of reporting a
    // mismatch or an unknown sender.
    HiddenTable gone(db, "hp_reseller");
    EXPECT_THROW(proses.HPVerification("ani@p2p"), DatabaseError);
    EXPECT_THROW(KodeResellerDariHP(*ctx, "ani@p2p"), DatabaseError);
}

TEST_F(FaultEntryTest, TheDefaultReplyServesWhenTheTemplateIsMissing) {
    sql("DELETE FROM configuration WHERE kode = 'GagalDiprosesSementara';");
    services.faultIn = "CekSaldo";
    msg("R1", "ani@p2p", "SAL 1234");
    const auto r = replies("ani@p2p");
    ASSERT_EQ(r.size(), 1u);
    // Without the template, the built-in text puts the masked request in brackets and ends with
    // ctx->now().
    EXPECT_EQ(r[0], "Maaf, permintaan [SAL ***] tidak dapat diproses saat ini. Silakan ulangi beberapa saat lagi. " +
                        ctx->now());
}

// The real purchase road against a failing job write: no job, no inbox row, the one reply.
class FaultPurchaseTest : public FaultEntryTest {
protected:
    // Seeds S10 on active terminal 3 with command 'S10.<tujuan>#<n>', LastTRXID at 41, and R1 in
    // group GOLD with a deposit of 100000 and a group price for S10.
    void SetUp() override {
        FaultEntryTest::SetUp();
        sql("INSERT INTO produk (kode_produk, nama_produk, harga_jual, status, stok, tipe) VALUES "
            "('S10', 'Simpati 10rb', 10500, 1, 1, 0);");
        sql("INSERT INTO terminal (terminal, modul, status) VALUES (3, 'GSM', 1);");
        sql("INSERT INTO parsing (kode_produk, terminal, active, prioritas, harga_beli, harga_jual, cmd, target) "
            "VALUES ('S10', 3, 1, 1, 10000, 10500, 'S10.<tujuan>#<n>', '-');");
        sql("INSERT INTO configuration (kode, parsing, level) VALUES ('LastTRXID', '41', 2);");
        sql("UPDATE reseller SET kode_kelompok = 'GOLD', deposit = 100000 WHERE kode_reseller = 'R1';");
        sql("INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga, harga_master, harga_dealer) VALUES "
            "('GOLD', 'S10', 0, 10400, 10200, 10300);");
    }
    // road is declared before entry, so it is constructed first, as entry is built from it.
    PurchaseProcessor road{*ctx};
    ClsProses entry{*ctx, road, services};
};

TEST_F(FaultPurchaseTest, AFailingJobWriteEndsThePurchaseWithOneReplyAndNoCharge) {
    // The trigger rejects only job rows whose kode_produk is not '-', so the reply row
    // (kode_produk '-') can still be written.
    FailingTrigger fault(db, "job_quenue", "BEFORE INSERT", "NEW.kode_produk <> '-'", 1644, "45000");
    // TrxWithProduk still returns true: the message is taken even though the purchase failed.
    EXPECT_TRUE(entry.TrxWithProduk("R1", "ani@p2p", "S10 081234567890 1234 7", 5));
    EXPECT_EQ(count("job_quenue", "kode_produk <> '-'"), 0u);
    EXPECT_EQ(count("inbox"), 0u);
    EXPECT_EQ(count("transaksi"), 0u);
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'"), "100000");
    EXPECT_EQ(replies("ani@p2p"), std::vector<std::string>{"Coba lagi: S10 081234567890 *** 7"});
    EXPECT_TRUE(logMentions("injected fault")) << testing::PrintToString(log());
    // The trailing space keeps the destination 081234567890, which contains 1234 followed by 5,
    // from matching.
    EXPECT_FALSE(logMentions("1234 "));
}

TEST_F(FaultPurchaseTest, AFailingInboxWriteTakesTheJobAndTheNumberBackWithIt) {
    // Condition "1" makes every inbox insert fail. The earlier job write and the LastTRXID step
    // must be undone with it, leaving 41.
    FailingTrigger fault(db, "inbox", "BEFORE INSERT", "1", 1644, "45000");
    EXPECT_TRUE(entry.TrxWithProduk("R1", "ani@p2p", "S10 081234567890 1234 7", 5));
    EXPECT_EQ(count("job_quenue", "kode_produk <> '-'"), 0u);
    EXPECT_EQ(count("inbox"), 0u);
    EXPECT_EQ(scalar("SELECT parsing FROM configuration WHERE kode = 'LastTRXID'"), "41");
    EXPECT_EQ(replies("ani@p2p"), std::vector<std::string>{"Coba lagi: S10 081234567890 *** 7"});
}

TEST_F(FaultPurchaseTest, LongTagsAndDestinationsAreWrittenWhole) {
    // 150 tag characters and a 190-character destination must be stored without truncation.
    const std::string tag(150, 't');
    const std::string tujuan = "0812" + std::string(186, '3');
    EXPECT_TRUE(entry.TrxWithProduk("R1", "ani@p2p", "S10 " + tujuan + " 1234 " + tag, 5));
    EXPECT_EQ(count("job_quenue", "kode_produk = 'S10'"), 1u);
    EXPECT_EQ(scalar("SELECT tujuan FROM job_quenue WHERE kode_produk = 'S10'"), tujuan);
    EXPECT_EQ(scalar("SELECT trxid FROM inbox"), tag);
    EXPECT_TRUE(replies("ani@p2p").empty());
}

TEST_F(FaultPurchaseTest, AnUnreadRouteEndsThePurchaseWithoutNoRouteOrCharge) {
    // This queued job matches the request's product and destination.
    sql("INSERT INTO job_quenue (kode_produk, tujuan, pesan, kode_reseller, terminal) VALUES "
        "('S10', '081234567890', 'S10.081234567890', 'R1', 3);"); // the same purchase waits
    // With parsing unreadable, the expected result is the retry reply, not a refusal for a missing
    // route, and the deposit stays at 100000.
    HiddenTable gone(db, "parsing");
    EXPECT_TRUE(entry.TrxWithProduk("R1", "ani@p2p", "S10 081234567890 1234", 5));
    EXPECT_EQ(count("transaksi"), 0u);
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'"), "100000");
    EXPECT_EQ(replies("ani@p2p"), std::vector<std::string>{"Coba lagi: S10 081234567890 ***"});
}

} // namespace
} // namespace qovrel::test
