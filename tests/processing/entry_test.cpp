/*
 * Drives ClsProses::ProsesSMSmasuk through the MessageTest fixture and checks what each text leads
 * to: the recorded handler call, the replies queued in job_quenue for the sender, the inbox rows
 * and the terminal 5 log lines. The tests cover routing of request forms, word counts checked
 * against the fixture's configuration templates, inactive and unregistered senders, PIN masking in
 * the log, and the results of HPVerification. Each check reads state after the msg calls, so the
 * order of msg calls inside a test sets the expected order of replies and calls.
 */
#include "message_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using EntryTest = MessageTest;

// Every case is sent as member R1 from ani@p2p on terminal 5, so the expected strings end in "|5"
// where the handler takes a terminal. Keluhan gets the number before the member and the text
// lowercased.
TEST_F(EntryTest, RequestFormsGoToTheirHandlers) {
    struct Case {
        const char* text;
        const char* call; // expected handler call, "" for none
    };
    // Only calls are cleared per case, not job_quenue, so the reply check after the loop sees the
    // whole loop; only the two cases with an empty call are expected to reply.
    const Case cases[] = {
        {"ISI 0812 10 1234", "TrxIsi|R1|ani@p2p|ISI 0812 10 1234|5"},
        {"isi 0812 10 1234", "TrxIsi|R1|ani@p2p|isi 0812 10 1234|5"},
        {"0812 10 1234", "KonversiTrx|R1|ani@p2p|0812 10 1234|5"},
        {"6281 10 1234", "KonversiTrx|R1|ani@p2p|6281 10 1234|5"},
        {"+6281 10 1234", "KonversiTrx|R1|ani@p2p|+6281 10 1234|5"},
        {"7", "KonversiTrx|R1|ani@p2p|7|5"},
        {"6112 10 1234", ""},
        {"6312 10 1234", ""},
        {"M 0812 10 1234", "TrxMultiM|R1|ani@p2p|M 0812 10 1234|5"},
        {"K Pulsa Belum Masuk", "Keluhan|ani@p2p|R1|k pulsa belum masuk"},
        {"stok S10", "StokTerminal|ani@p2p|stok S10"},
    };
    for (const Case& c : cases) {
        clearCalls();
        msg("R1", "ani@p2p", c.text);
        // An empty call string has a zero first character, so "" selects the IsEmpty check.
        if (*c.call)
            EXPECT_THAT(handlerCalls(), ElementsAre(c.call)) << c.text;
        else
            EXPECT_THAT(handlerCalls(), IsEmpty()) << c.text;
    }
    // "61"/"63" are not numeric: an unknown keyword, answered with the wrong-format text.
    EXPECT_THAT(replies("ani@p2p"), ElementsAre("NC Format salah  2026-12-13 10:00:00",
                                                "NC Format salah  2026-12-13 10:00:00"));
}

// The CekDeposit template is 'SAL.<pin>'. "SAL" and "SAL 1234" both check R1 for itself, "SAL R3
// 1234" names R3 as the third argument, and "SAL R3 9999" is refused with one reply and no call.
TEST_F(EntryTest, BalanceWithOneTwoAndThreeWords) {
    msg("R1", "ani@p2p", "SAL");
    msg("R1", "ani@p2p", "SAL 1234");
    msg("R1", "ani@p2p", "SAL R3 1234");
    msg("R1", "ani@p2p", "SAL R3 9999");
    EXPECT_THAT(handlerCalls(), ElementsAre("CekSaldo|ani@p2p|R1|R1", "CekSaldo|ani@p2p|R1|R1", "CekSaldo|ani@p2p|R1|R3"));
    EXPECT_THAT(replies("ani@p2p"), ElementsAre("PIN salah"));
    // Balance checks leave no inbox row, whether they pass or fail.
    EXPECT_EQ(count("inbox"), 0u);
}

// The TambahDeposit template 'TD.<tujuan>.<jumlah>.<pin>' needs four words, so three are refused,
// but the request is still written to inbox with the configuration code as trxid.
TEST_F(EntryTest, TransferWithWrongWordCountIsRecordedThenRefused) {
    msg("R1", "ani@p2p", "TD R3 5000");
    EXPECT_THAT(handlerCalls(), IsEmpty());
    EXPECT_THAT(replies("ani@p2p"), ElementsAre("Request Tambah Deposit Tidak Benar"));
    Result r = db.query("SELECT * FROM inbox");
    ASSERT_EQ(r.size(), 1u);
    // The sender column joins member and number as "R1@ani@p2p".
    EXPECT_EQ(r.front().text("pengirim"), "R1@ani@p2p");
    EXPECT_EQ(r.front().text("pesan"), "TD R3 5000");
    EXPECT_EQ(r.front().text("kdrs"), "R1");
    EXPECT_EQ(r.front().text("trxid"), "TambahDeposit");
    EXPECT_EQ(r.front().integer("status"), 1);
    EXPECT_EQ(r.front().integer("terminal"), 5);
    EXPECT_EQ(r.front().integer("line_out"), 0);
    EXPECT_EQ(r.front().text("datetime"), "2026-12-13 10:00:00");

    // With the PIN present the handler gets member, number, tujuan, jumlah and terminal, and a
    // second inbox row is added.
    msg("R1", "ani@p2p", "TD R3 5000 1234");
    EXPECT_THAT(handlerCalls(), ElementsAre("TambahDeposit|R1|ani@p2p|R3|5000|5"));
    EXPECT_EQ(count("inbox"), 2u);
}

// NC stands for a sender with no reseller row. Only the registration keyword reaches a handler,
// and nothing is queued or recorded.
TEST_F(EntryTest, UnregisteredSenderIsOnlyLogged) {
    msg("NC", "tamu@p2p", "SAL 1234");
    msg("NC", "tamu@p2p", "DAFTAR Tamu");
    EXPECT_THAT(handlerCalls(), ElementsAre("RegistrasiReseller|tamu@p2p|DAFTAR Tamu"));
    EXPECT_EQ(count("inbox"), 0u);
    EXPECT_EQ(count("job_quenue"), 0u);
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 2u);
    // The balance keyword's PIN word is known: it never reaches the log.
    EXPECT_THAT(lines[0], HasSubstr("tamu@p2p PESAN NON MEMBER=[SAL ***]"));
    EXPECT_THAT(lines[1], HasSubstr("tamu@p2p PESAN NON MEMBER=[DAFTAR Tamu]"));
}

// R2 has status 0 in the fixture. Each of the five texts gets its own reply, and the <datetime> of
// the ResellerInaktif template is filled with the time msg passes.
TEST_F(EntryTest, InactiveResellerIsStoppedBeforeAnyRule) {
    for (const char* text : {"ISI 0812 10 1234", "0812 10 1234", "SAL", "TD R1 5000 1234", "HALO"}) {
        msg("R2", "budi@p2p", text);
    }
    EXPECT_THAT(handlerCalls(), IsEmpty());
    EXPECT_EQ(count("inbox"), 0u);
    EXPECT_EQ(replies("budi@p2p").size(), 5u);
    EXPECT_EQ(replies("budi@p2p")[0], "Nonaktif 2026-12-13 10:00:00");
}

// With tokenTakes set, TokenPLN returns true and is the only call made, so TrxIsi never runs for
// the text.
TEST_F(EntryTest, TokenHandlerThatTakesTheMessageEndsIt) {
    purchase.tokenTakes = true;
    msg("R1", "ani@p2p", "ISI 0812 10 1234");
    EXPECT_THAT(allCalls(), ElementsAre("TokenPLN|R1|ani@p2p|ISI 0812 10 1234"));
}

// The quotes, backslash, percent sign and semicolons reach inbox as data, and the two trailing
// spaces are trimmed before storing. The reseller count of 3 shows the tables are unchanged. The
// double space in the reply is the empty <pin> of dllPesanSalah.
TEST_F(EntryTest, UnknownKeywordIsAnsweredAndRecordedWithTextUnchanged) {
    const std::string text = "HALO it`s 100% \\ \"x\" _ ; DROP TABLE inbox; --";
    msg("R1", "ani@p2p", text + "  ");
    EXPECT_THAT(replies("ani@p2p"), ElementsAre("NC Format salah  2026-12-13 10:00:00"));
    EXPECT_EQ(scalar("SELECT pesan FROM inbox"), text);
    EXPECT_EQ(scalar("SELECT trxid FROM inbox"), "NC");
    EXPECT_EQ(count("reseller"), 3u);
}

// The GantiPin template is 'GP.<pinbaru>.<pinlama>', so the first word is the new PIN and the
// second is the old one that is checked.
TEST_F(EntryTest, PinChangeWritesTheNewPinAfterTheOldOneIsRight) {
    msg("R1", "ani@p2p", "GP 5678 9999");
    EXPECT_EQ(scalar("SELECT pin FROM reseller WHERE kode_reseller = 'R1'"), "1234");
    msg("R1", "ani@p2p", "gp 5678 1234");
    EXPECT_EQ(scalar("SELECT pin FROM reseller WHERE kode_reseller = 'R1'"), "5678");
    EXPECT_THAT(replies("ani@p2p"), ElementsAre("PIN salah", "PIN baru 5678"));
    // A blank new PIN would lock the reseller out.
    msg("R1", "ani@p2p", "GP  5678");
    EXPECT_EQ(scalar("SELECT pin FROM reseller WHERE kode_reseller = 'R1'"), "5678");
    EXPECT_EQ(replies("ani@p2p").back(), "GantiPin Format salah  2026-12-13 10:00:00");
}

// failIn makes TambahDeposit throw runtime_error("gagal"), and the log line appends the call name
// and that message after "dll: ".
TEST_F(EntryTest, FailureIsLoggedWithThePinHiddenAndNoReply) {
    services.failIn = "TambahDeposit";
    msg("R1", "ani@p2p", "TD R3 5000 1234");
    // A missing word is a failure too; the new PIN of a PIN change stays out of the log.
    msg("R1", "ani@p2p", "GP 5678");
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("R1 ani@p2p ERROR PROSESS PESAN MASUK [TD R3 5000 ***] dll: TambahDepositgagal"));
    EXPECT_THAT(lines[1], HasSubstr("R1 ani@p2p ERROR PROSESS PESAN MASUK [GP ***] dll: GantiPin"));
    // Neither the old PIN nor the new one may appear anywhere in either line.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("1234"), std::string::npos) << line;
        EXPECT_EQ(line.find("5678"), std::string::npos) << line;
    }
    // Failures log only: no reply is queued.
    EXPECT_EQ(count("job_quenue"), 0u);
}

// Expected results: false where the stored challenge equals MakeChallenge of the number with
// ChallengeKey, true for the stored 'ABC' and for tamu@p2p, which has no hp_reseller row. Setting
// bypassHPVerification to 1 turns the no-row result to false.
TEST_F(EntryTest, ChallengeTest) {
    const std::string good = util->MakeChallenge("0812111", util->ChallengeKey());
    sql("UPDATE hp_reseller SET challenge = '" + good + "' WHERE hp = '0812111';");
    sql("UPDATE hp_reseller SET challenge = 'ABC' WHERE hp = 'ani@p2p';");
    EXPECT_FALSE(proses.HPVerification("0812111"));
    EXPECT_FALSE(proses.HPVerification("+62812111"));
    EXPECT_TRUE(proses.HPVerification("ani@p2p"));
    EXPECT_TRUE(proses.HPVerification("tamu@p2p"));
    rt.bypassHPVerification = 1;
    EXPECT_FALSE(proses.HPVerification("tamu@p2p"));
}

TEST_F(EntryTest, ChallengeIsComparedWithoutRegardToCase) {
    const std::string good = util->MakeChallenge("ani@p2p", util->ChallengeKey());
    // The stored challenge is uppercased, and the lookup also uses the uppercased identity.
    sql("UPDATE hp_reseller SET challenge = UPPER('" + good + "') WHERE hp = 'ani@p2p';");
    EXPECT_FALSE(proses.HPVerification("ANI@P2P"));
}

TEST_F(EntryTest, ChallengeThatCannotBeReadIsAFaultNotAVerdict) {
    // With the connection closed, the lookup must throw DatabaseError instead of returning either
    // bool.
    db.close();
    EXPECT_THROW(proses.HPVerification("ani@p2p"), DatabaseError);
}

} // namespace
} // namespace qovrel::test
