/*
 * Tests KirimBalasan, which queues a reply as a job_quenue row with kode_produk '-' and ADMIN as
 * the sender. A reseller code is replaced by its first identity, and the sending terminal comes
 * from the caller, from the replay patterns or from clsAntriKecil's choice. That choice depends on
 * the channel SenderChannel derives from the recipient, on each terminal's on/off status and media
 * setting, and on whether it has pending jobs. Failures of the choice are logged and queue
 * nothing, while failures of the insert are thrown. The lookups of identities, reseller names and
 * the current time are tested as well.
 */
#include "rules/reply.h"
#include "rules/sender_choice.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

// R1 has two identities and R2 one, all with empty challenges.
class ReplyTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, level) VALUES "
            "('R1', 'Ani', 1000, '1234', 1, 1), ('R2', 'Budi', 1000, '1234', 1, 1);");
        sql("INSERT INTO hp_reseller (kode_reseller, hp, challenge) VALUES "
            "('R1', 'ani@p2p', ''), ('R1', '08123', ''), ('R2', '0856', '');");
    }

    // A link terminal ("Qovrel" module) of the given media type.
    void qovrelTerminal(int t, int media, int status = 1) {
        // A status row in terminal plus a media value in the settings store: media 5 terminals
        // serve P2P, and media 0 terminals serve the chat channel in these tests.
        sql("INSERT INTO terminal (terminal, modul, status) VALUES (" + std::to_string(t) + ", 'Qovrel', '" +
            std::to_string(status) + "');");
        store.save("ar_sql", "Tarsim Media", "ValueTerminal #" + std::to_string(t), std::to_string(media));
    }
    void smsTerminal(int t, const std::string& modul, int status = 1) {
        sql("INSERT INTO terminal (terminal, modul, status) VALUES (" + std::to_string(t) + ", '" + modul + "', '" +
            std::to_string(status) + "');");
    }
    // A pending job on a terminal counts as that terminal being busy.
    void busy(int t) {
        sql("INSERT INTO job_quenue (datetime, kode_produk, tujuan, pesan, kode_reseller, hp_reseller, terminal) "
            "VALUES ('2026-12-13 09:00:00', 'S10', '0812', 'x', 'R9', '0899', " + std::to_string(t) + ");");
    }
    // The sending terminal of the newest reply to `tujuan`; "" when none was written.
    std::string sentBy(const std::string& tujuan) {
        // kode_produk '-' is what marks a row as a reply.
        return scalar("SELECT terminal FROM job_quenue WHERE kode_produk = '-' AND tujuan = '" + tujuan +
                      "' ORDER BY id DESC LIMIT 1");
    }
};

TEST_F(ReplyTest, ReplyRowHoldsTheTextExactlyWithQuotesTurnedToBackticks) {
    const std::string text = "Saldo 'Ani' 100% \\ \"ok\"; DROP TABLE job_quenue; -- _";
    // Single quotes become backticks. Backslash, double quotes, '%' and '_' are stored unchanged,
    // and the given terminal 7 means no choice is made.
    ASSERT_TRUE(KirimBalasan(*ctx, "0812555", text, 7));
    Result r = db.query("SELECT * FROM job_quenue");
    ASSERT_EQ(r.size(), 1u);
    const Row& row = r.front();
    EXPECT_EQ(row.text("pesan"), "Saldo `Ani` 100% \\ \"ok\"; DROP TABLE job_quenue; -- _");
    EXPECT_EQ(row.text("tujuan"), "0812555");
    EXPECT_EQ(row.text("kode_produk"), "-");
    EXPECT_EQ(row.text("kode_reseller"), "ADMIN");
    EXPECT_EQ(row.text("hp_reseller"), "ADMIN");
    EXPECT_EQ(row.text("datetime"), "2026-12-13 10:00:00");
    EXPECT_EQ(row.integer("terminal"), 7);
}

TEST_F(ReplyTest, ReplyToResellerCodeGoesToItsFirstIdentity) {
    // R1's identities are tried in the order they were inserted, so ani@p2p comes first.
    ASSERT_TRUE(KirimBalasan(*ctx, "R1", "halo", 5));
    EXPECT_EQ(sentBy("ani@p2p"), "5");
    // Not a code with an identity: used as it is.
    ASSERT_TRUE(KirimBalasan(*ctx, "R7", "halo", 5));
    EXPECT_EQ(sentBy("R7"), "5");
}

TEST_F(ReplyTest, ChannelFromMarkerOrFirstCharacter) {
    struct Case {
        const char* identity;
        const char* channel;
    };
    // The text after the first '@' decides the channel, ignoring case, so "a@irc@p2p" gives IRC.
    // Without a marker, a leading letter gives YM, and a digit, '+', '_' or empty text give SMS.
    const Case cases[] = {
        {"peer@p2p", "P2P"},   {"peer@P2p", "P2P"},   {"x@irc", "IRC"},  {"x@gtk", "GTK"},   {"x@jbr", "JBR"},
        {"x@xml", "XML"},      {"x@wa", "WA"},        {"x@web", "WEB"},  {"x@apk", "APK"},   {"a@irc@p2p", "IRC"},
        {"budi", "YM"},        {"Budi99", "YM"},      {"0812", "SMS"},   {"+62812", "SMS"},  {"", "SMS"},
        {"_budi", "SMS"},
    };
    for (const Case& c : cases) EXPECT_EQ(SenderChannel(c.identity), c.channel) << c.identity;
}

TEST_F(ReplyTest, IdleTerminalThatIsOnIsPreferredOverBusyOne) {
    qovrelTerminal(3, 5);
    qovrelTerminal(5, 5);
    qovrelTerminal(4, 0); // a chat terminal is never a P2P candidate
    busy(3);
    // Terminal 0 asks for an automatic choice. With 3 busy, idle 5 wins; once both are busy, the
    // first, 3, is used.
    ASSERT_TRUE(KirimBalasan(*ctx, "peer@p2p", "a", 0));
    EXPECT_EQ(sentBy("peer@p2p"), "5");

    busy(5);
    ASSERT_TRUE(KirimBalasan(*ctx, "peer@p2p", "b", 0));
    EXPECT_EQ(sentBy("peer@p2p"), "3");
}

TEST_F(ReplyTest, AllBusyAndFirstOffGivesLastWhenItIsOn) {
    qovrelTerminal(3, 5, 0);
    qovrelTerminal(6, 5, 1);
    qovrelTerminal(8, 5, 1);
    busy(6);
    busy(8);
    clsAntriKecil choice(*ctx);
    // The list holds every P2P candidate in terminal order, including those switched off.
    EXPECT_EQ(choice.DaftarTerminal("Qovrel", "P2P", "peer@p2p"), "3;6;8");
    // When all are busy and the first is off, the last is taken if it is on. When the last is off
    // as well, the first comes back.
    EXPECT_EQ(choice.PilihTerminal("Qovrel", "P2P", "peer@p2p"), "8");
    sql("UPDATE terminal SET status = '0' WHERE terminal = 8;");
    EXPECT_EQ(choice.PilihTerminal("Qovrel", "P2P", "peer@p2p"), "3");
}

TEST_F(ReplyTest, SmsGoesToSenderOrCenterTerminalsByTheFlag) {
    smsTerminal(11, "SMS Sender");
    smsTerminal(12, "SMS Center");
    // Without the configuration flag, SMS replies go to 'SMS Sender' terminals. With parsing '1'
    // on that row, they go to 'SMS Center' terminals.
    EXPECT_EQ(clsAntriKecil(*ctx).TSender("R2"), "11");
    sql("INSERT INTO configuration (kode, parsing, level) VALUES ('Terminal Center sebagai Sender', '1', 2);");
    EXPECT_EQ(clsAntriKecil(*ctx).TSender("R2"), "12");
}

TEST_F(ReplyTest, ChatSenderOverrideReplacesWholeEntriesOnly) {
    qovrelTerminal(1, 0);
    qovrelTerminal(11, 0);
    // Entry 1 is replaced by its override 7, while the value "--- Tidak Ada ---" leaves entry 11
    // as it is.
    store.save("Tarsim 2018", "Qovrel Setting", "Qovrel Center Sender #1", "7");
    store.save("Tarsim 2018", "Qovrel Setting", "Qovrel Center Sender #11", "--- Tidak Ada ---");
    EXPECT_EQ(clsAntriKecil(*ctx).DaftarTerminal("Qovrel", "YM", "budi"), "7;11");
    // Only the chat channel has overrides.
    qovrelTerminal(2, 5);
    store.save("Tarsim 2018", "Qovrel Setting", "Qovrel Center Sender #2", "9");
    EXPECT_EQ(clsAntriKecil(*ctx).DaftarTerminal("Qovrel", "P2P", "x@p2p"), "2");
}

TEST_F(ReplyTest, ReplayPatternOverridesTheGivenTerminal) {
    smsTerminal(11, "SMS Sender");
    // "0812620" contains "62" without starting with it, so a pattern is matched anywhere in the
    // recipient.
    rt.replayQovrel[0] = "7/62";
    ASSERT_TRUE(KirimBalasan(*ctx, "0812620", "a", 5));
    EXPECT_EQ(sentBy("0812620"), "7");
    // With the patterns set, a recipient none matches still goes through the automatic choice.
    ASSERT_TRUE(KirimBalasan(*ctx, "0812555", "b", 5));
    // The given terminal 5 is passed over, and the SMS choice picks 11.
    EXPECT_EQ(sentBy("0812555"), "11");
}

TEST_F(ReplyTest, ReplayPatternsAreJoinedLowerCasedAndMalformedOnesSkipped) {
    rt.replayQovrel[0] = "";
    // All slots are joined with ';' and split into terminal/pattern pairs, so "8" and "bad" are
    // dropped. Patterns are lowercased, and "PEER@" matches "Peer@p2p". When nothing matches, the
    // result is "NC".
    rt.replayQovrel[1] = "8;9/;bad;4/PEER@";
    rt.replayQovrel[2] = "3/0856";
    clsAntriKecil choice(*ctx);
    EXPECT_EQ(choice.TerminalKhusus("Peer@p2p"), "4");
    EXPECT_EQ(choice.TerminalKhusus("0856111"), "3");
    // "9/" has an empty pattern: it must not catch every recipient.
    EXPECT_EQ(choice.TerminalKhusus("0811"), "NC");
}

TEST_F(ReplyTest, NoCandidateAndNoTerminalGivenWritesNoJobAndLogsTheRecipient) {
    // Terminal 0 with no candidate returns false and writes one log line that names the recipient.
    EXPECT_FALSE(KirimBalasan(*ctx, "peer@p2p", "a", 0));
    EXPECT_EQ(count("job_quenue"), 0u);
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("peer@p2p"), std::string::npos);
    // A given terminal needs no candidate.
    EXPECT_TRUE(KirimBalasan(*ctx, "peer@p2p", "a", 5));
    EXPECT_EQ(sentBy("peer@p2p"), "5");
}

TEST_F(ReplyTest, FailedInsertThrowsToTheCaller) {
    // With the connection closed, the insert's error reaches the caller.
    db.close();
    EXPECT_ANY_THROW(KirimBalasan(*ctx, "0812", "a", 5));
}

TEST_F(ReplyTest, ChoiceThatFailsIsLoggedAndWritesNoJob) {
    qovrelTerminal(3, 5);
    // The choice query fails first. Its error is caught and logged under "CariTerminal ", then the
    // recipient line follows, and the call returns false.
    db.close();
    EXPECT_FALSE(KirimBalasan(*ctx, "peer@p2p", "a", 0));
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("CariTerminal "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("peer@p2p"), std::string::npos) << lines[1];
}

TEST_F(ReplyTest, IdentityAndNameLookups) {
    EXPECT_EQ(NomorHPReseller(*ctx, "R1"), "ani@p2p");
    EXPECT_EQ(NomorHPReseller(*ctx, "R9"), "");
    // Identities are numbered from 1 and joined with ", ". An unknown code gives an empty string
    // here, but "NC" from the code and name lookups.
    EXPECT_EQ(DaftarHPReseller(*ctx, "R1"), "1.ani@p2p, 2.08123");
    EXPECT_EQ(DaftarHPReseller(*ctx, "R9"), "");
    // "+628123" finds R1 through its identity 08123.
    EXPECT_EQ(KodeResellerDariHP(*ctx, "+628123"), "R1");
    EXPECT_EQ(KodeResellerDariHP(*ctx, "0899"), "NC");
    EXPECT_EQ(NamaReseller(*ctx, "R2"), "Budi");
    EXPECT_EQ(NamaReseller(*ctx, "R9"), "NC");
    EXPECT_EQ(WaktuSekarang(*ctx), "2026-12-13 10:00:00");
}

} // namespace
} // namespace qovrel::test
