/*
 * Tests reseller registration: self-registration by message with the DAFTAR keyword, an upline
 * registering a downline with REG, and the code generators KodeBaru and KodeDownlineBaru. Messages
 * enter through the fixture's msg() on terminal 5. Outcomes are read back as rows of reseller,
 * hp_reseller, harga_agen and inbox, plus queued replies and log lines. Keyword patterns live in
 * configuration rows that format() rewrites per test. Two tests use a second database connection
 * to show that a code taken meanwhile is replaced, and that simultaneous registrations each get
 * their own code and both rows.
 */
#include "services/registration.h"

#include "account_fixture.h"
#include "foundation/db/transaction.h"
#include "foundation/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <barrier>
#include <optional>
#include <set>
#include <thread>

namespace qovrel::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// An upline UP1 (level 2, group G1) with one identity; self-registration with the keyword DAFTAR
// and an upline's registration of a downline with REG.
class RegistrationTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        reseller("UP1", "1111", "", 2, "G1");
        identity("UP1", "up1@p2p");
        // The last value of each row is a fee. The REG test expects UP1 to drop from 100000 to
        // 99900 (Pendaftar, 100) and the new reseller to start at -50 (Terdaftar, 50).
        keywordsFrom("('RegistrasiReseller', 'DAFTAR.<namareseller>.<alamat>.<pin>', 0, 0), "
                     "('BalasanDaftar', 'Daftar <reseller>|<kodereseller>|<namareseller>|<alamat>|<pin>|<datetime>', 2, 0), "
                     "('RegistrasiResellerAdmin', "
                     "'REG.<koderesellerbaru>.<namaresellerbaru>.<alamat>.<hpresellerbaru>.<pinbaru>.<pin>', 1, 0), "
                     "('JawabanDaftarMLM', 'Up <kodereseller>|<namaresellerbaru>|<reseller>|<hpresellerbaru>|<pin>|"
                     "<datetime>', 2, 0), "
                     "('JawabanYangDiDaftarMLM', 'Baru <kodereseller>|<reseller>|<pin>|<hpupline>', 2, 0), "
                     "('BalasanDaftarMLMBerhasilPendaftar', 'biaya', 2, 100), "
                     "('BalasanDaftarMLMBerhasilTerdaftar', 'biaya', 2, 50), ('UserTidakDikenal', 'PIN salah', 2, 0)");
    }
    // Rewrites one keyword's pattern. Patterns name their fields between dots, while the tested
    // messages put a space after the keyword and '#' between fields.
    void format(const std::string& kode, const std::string& parsing) {
        db.execute("UPDATE configuration SET parsing = ? WHERE kode = ?", {parsing, kode});
    }
    // CONCAT_WS skips NULL columns, so an expected string has an empty field only where the column
    // holds an empty string. A NULL would shift the later fields left instead.
    std::string resellerRow(const std::string& code) {
        return scalar("SELECT CONCAT_WS('|', kode_reseller, nama_reseller, deposit, alamat, pin, status, manual, "
                      "terminal, kode_upline, level, kode_kelompok) FROM reseller WHERE kode_reseller = '" +
                      code + "'");
    }
    // The third field is 1 only when the stored challenge equals util->MakeChallenge of the same
    // identity and the current challenge key.
    std::string identityRow(const std::string& hp) {
        return scalar("SELECT CONCAT_WS('|', kode_reseller, hp, challenge = '" +
                      util->MakeChallenge(hp, util->ChallengeKey()) + "', opr) FROM hp_reseller WHERE hp = '" + hp +
                      "'");
    }
    // Codes of resellers without any identity.
    std::size_t withoutIdentity() {
        // Used to show that no reseller row is ever left behind without an identity, even after
        // failures or races.
        return count("reseller", "kode_reseller NOT IN (SELECT kode_reseller FROM hp_reseller)");
    }
};

// The pattern has no <pin>, so the default PIN 7391 is stored. With only UP1 in the table, the
// next code of the 100 series is 1002.
TEST_F(RegistrationTest, NewcomerWithNameAndAddressGetsTheNextCodeAndDefaultPin) {
    format("RegistrasiReseller", "DAFTAR.<namareseller>.<alamat>");
    msg("budi@p2p", "DAFTAR Budi#Bandung");
    EXPECT_EQ(resellerRow("1002"), "1002|Budi|0|Bandung|7391|1|1|1||1|");
    EXPECT_EQ(identityRow("budi@p2p"), "1002|budi@p2p|1|5, 2026-12-13 10:00:00");
    EXPECT_THAT(replies(), ElementsAre("budi@p2p|5|Daftar 1002 Budi|1002|Budi|Bandung|7391|2026-12-13 10:00:00"));
    // The sender has no identity yet, so terminal 5 logs the message as coming from a non-member.
    EXPECT_THAT(logLines("Terminal #5"), ElementsAre(HasSubstr("budi@p2p PESAN NON MEMBER=[DAFTAR Budi#Bandung]")));
}

// The keyword matches only in its configured case, so "daftar" stays part of the name. The
// trailing '#' leaves an empty PIN field, which still gets 7391.
TEST_F(RegistrationTest, KeywordInAnotherLetterCaseStaysInTheName) {
    msg("budi@p2p", "daftar Budi#Bandung#");
    EXPECT_EQ(resellerRow("1002"), "1002|daftar Budi|0|Bandung|7391|1|1|1||1|");
}

// An empty table yields 1001, and no row with an empty code may appear on the way.
TEST_F(RegistrationTest, FirstRegistrationOfAnEmptyTableGetsTheFirstCodeOfTheSeries) {
    sql("DELETE FROM reseller;\nDELETE FROM hp_reseller;");
    EXPECT_EQ(KodeBaru(*ctx), "1001");
    msg("budi@p2p", "DAFTAR Budi#Bandung#");
    EXPECT_EQ(resellerRow("1001"), "1001|Budi|0|Bandung|7391|1|1|1||1|");
    EXPECT_EQ(count("reseller", "kode_reseller = ''"), 0u);
}

// <kodereseller> names an existing reseller, so the newcomer becomes UP1's downline. It gets UP1's
// level plus one (2 to 3) and UP1's group G1, and a harga_agen row is written for it under UP1.
TEST_F(RegistrationTest, CodeOfAnExistingResellerMakesTheNewcomerItsDownline) {
    format("RegistrasiReseller", "DAFTAR.<kodereseller>.<namareseller>.<alamat>.<pin>");
    msg("budi@p2p", "DAFTAR UP1#Budi#Bandung#5555");
    // "U" + (no downlines yet + 1 from the code + 1).
    EXPECT_EQ(resellerRow("U2"), "U2|Budi|0|Bandung|5555|1|1|1|UP1|3|G1");
    EXPECT_EQ(identityRow("budi@p2p"), "U2|budi@p2p|1|5, 2026-12-13 10:00:00");
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', kode_kelompok, kode_reseller, kode_produk, harga, harga_agen, rebat) "
                     "FROM harga_agen"),
              "G1|U2|UP1|0|0|100");
    EXPECT_THAT(replies(), ElementsAre("up1@p2p|5|Anda mendapatkan Downline Baru otomatis, Setting Rebat(100) Baru "
                                       "Untuk (U2, Alamat: Bandung) BERHASIL 2026-12-13 10:00:00",
                                       "budi@p2p|5|Daftar U2 Budi|U2|Budi|Bandung|5555|2026-12-13 10:00:00"));
    // The next one counts the first downline; a generated code that already has an identity gets a "-".
    reseller("U3", "1");
    identity("U3", "u3@p2p");
    msg("cici@p2p", "DAFTAR UP1#Cici#Garut#5555");
    EXPECT_EQ(count("reseller", "kode_reseller = 'U-3' AND kode_upline = 'UP1'"), 1u);
}

// An identity that is already registered gets only the notice: both tables keep their single UP1
// row.
TEST_F(RegistrationTest, RegisteredSenderIsToldAndNothingIsWritten) {
    msg("up1@p2p", "DAFTAR Lagi#Bandung#");
    EXPECT_THAT(replies(), ElementsAre("up1@p2p|5|Nomer HP: up1@p2p Sudah Terdaftar Sebelumnya 2026-12-13 10:00:00"));
    EXPECT_EQ(count("reseller"), 1u);
    EXPECT_EQ(count("hp_reseller"), 1u);
}

// One field short of the pattern: no row and no reply, only an error line in terminal 5's log.
TEST_F(RegistrationTest, MessageWithTooFewFieldsWritesNothing) {
    msg("budi@p2p", "DAFTAR Budi");
    EXPECT_EQ(count("reseller"), 1u);
    EXPECT_THAT(replies(), IsEmpty());
    EXPECT_THAT(logLines("Terminal #5"), ElementsAre(HasSubstr("ERROR PROSESS PESAN MASUK")));
}

TEST_F(RegistrationTest, ResellerRowNeverStaysWithoutItsIdentity) {
    // The identity does not fit its column: the identity row fails after the reseller row.
    const std::string tooLong = std::string(160, 'x') + "@p2p";
    // The 164-character identity is too long for its column. The failure comes after the reseller
    // row is inserted, so the reseller count staying at 1 shows that row was undone too.
    EXPECT_THROW(RegistrasiReseller(*ctx, tooLong, "DAFTAR Budi#Bandung#"), DatabaseError);
    EXPECT_EQ(count("reseller"), 1u);
    EXPECT_EQ(withoutIdentity(), 0u);
}

// A registration on a thread of its own: a failure fails the test instead of ending the program.
void registerOrFail(Context& c, const std::string& number, const std::string& text) {
    try {
        RegistrasiReseller(c, number, text);
    } catch (const std::exception& e) {
        ADD_FAILURE() << number << ": " << e.what();
    }
}

// Waits until another connection of this test runs its insert into `reseller` (it then waits for
// the competitor's row or fails on it: both are the case under test).
bool awaitInsert(Database& db) {
    // Polls SHOW PROCESSLIST for a statement beginning "INSERT INTO reseller ". The rfind at
    // position 0 is a prefix test. The 100000-iteration bound makes a registration that never
    // reaches its insert return false instead of hanging the test.
    for (int i = 0; i < 100000; ++i) {
        for (const Row& r : db.query("SHOW PROCESSLIST"))
            if (r.text("Info").rfind("INSERT INTO reseller ", 0) == 0) return true;
        std::this_thread::yield();
    }
    return false;
}

// The competitor holds an uncommitted 1002 inside an open transaction. The registration's own
// insert of 1002 then waits on it. Once the competitor commits, that insert collides, and the
// expected result is the registration falling back to 1003 with its identity.
TEST_F(RegistrationTest, CodeTakenMeanwhileIsReplacedByTheNextOne) {
    Database other;
    ScratchDatabase::instance().open(other);
    std::optional<std::jthread> newcomer; // joined after the competitor's transaction ended
    Transaction competitor(other);
    // The code the registration will choose, written but not yet committed by another terminal.
    other.execute("INSERT INTO reseller (kode_reseller) VALUES ('1002')");
    newcomer.emplace([&] { registerOrFail(*ctx, "budi@p2p", "DAFTAR Budi#Bandung#"); });
    EXPECT_TRUE(awaitInsert(other));
    competitor.commit();
    // Resetting the optional joins the thread now, so the row checks below see the finished
    // registration.
    newcomer.reset();
    EXPECT_EQ(resellerRow("1003"), "1003|Budi|0|Bandung|7391|1|1|1||1|");
    EXPECT_EQ(identityRow("budi@p2p"), "1003|budi@p2p|1|5, 2026-12-13 10:00:00");
}

TEST_F(RegistrationTest, TwoRegistrationsAtOnceGetTwoCodesAndBothRows) {
    Database second;
    ScratchDatabase::instance().open(second);
    // A second context that shares every collaborator but uses its own connection, so the two
    // threads really compete in the database.
    Context ctx2{second, *util, clock, store, console, pump, monitor, rt, keywords};
    // The barrier releases both threads together in each of the 10 rounds. That gives 20
    // registrations plus UP1: 21 reseller rows and 21 identities, all with distinct codes, and 20
    // queued "Daftar" replies.
    constexpr int kRounds = 10;
    std::barrier start(2);
    auto run = [&](Context& c, const std::string& who) {
        for (int i = 0; i < kRounds; ++i) {
            start.arrive_and_wait();
            registerOrFail(c, who + std::to_string(i) + "@p2p", "DAFTAR " + who + "#Kota#");
        }
    };
    std::thread a([&] { run(*ctx, "a"); });
    std::thread b([&] { run(ctx2, "b"); });
    a.join();
    b.join();
    EXPECT_EQ(count("reseller"), 1u + 2 * kRounds);
    EXPECT_EQ(count("hp_reseller"), 1u + 2 * kRounds);
    EXPECT_EQ(withoutIdentity(), 0u);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT kode_reseller) FROM hp_reseller"), std::to_string(1 + 2 * kRounds));
    EXPECT_EQ(count("job_quenue", "pesan LIKE 'Daftar %'"), 2u * kRounds);
}

TEST_F(RegistrationTest, DownlineCodes) {
    struct Case {
        const char* downlines; // codes of UP1's downlines, oldest first
        const char* expected;  // "" for the next code of the "100" series
    };
    for (const Case& c : {Case{"", ""}, Case{"DA0009", "DA010"}, Case{"DA0009,X7", "X08"}, Case{"1005", ""},
                          Case{"X7,DA0009,DA0001", "DA02"}}) {
        SCOPED_TRACE(c.downlines);
        sql("DELETE FROM reseller WHERE kode_reseller <> 'UP1';");
        for (const std::string& d : split(c.downlines, ","))
            if (!d.empty()) reseller(d, "1", "UP1");
        // An empty expected value means the downline generator must fall back to KodeBaru. This
        // covers both no downlines and the all-digit downline 1005.
        EXPECT_EQ(KodeDownlineBaru(*ctx, "UP1"), *c.expected ? std::string(c.expected) : KodeBaru(*ctx));
    }
    // A candidate that already has an identity gives way to the "100" series.
    sql("DELETE FROM reseller WHERE kode_reseller <> 'UP1';");
    reseller("X7", "1", "UP1");
    // X08 already has an identity (without a reseller row), so the candidate derived from X7 is
    // rejected.
    identity("X08", "x08@p2p");
    EXPECT_EQ(KodeDownlineBaru(*ctx, "UP1"), KodeBaru(*ctx));
}

// The identity is stored in lower case. UP1 pays 100 (100000 to 99900) and DX1 starts at -50, per
// the two fee rows of the keyword setup.
TEST_F(RegistrationTest, UplineRegistersADownline) {
    msg("up1@p2p", "REG DX1#Nama Baru#Jl Satu#BARU@P2P#4321#1111");
    EXPECT_EQ(resellerRow("DX1"), "DX1|Nama Baru|-50|Jl Satu|4321|1|1|1|UP1|3|G1");
    EXPECT_EQ(identityRow("baru@p2p"), "DX1|baru@p2p|1|5, 2026-12-13 10:00:00");
    EXPECT_THAT(replies(), ElementsAre("up1@p2p|5|Up DX1|Nama Baru|Nama Baru|baru@p2p|4321|2026-12-13 10:00:00",
                                       "baru@p2p|5|Baru DX1|Nama Baru|4321|up1@p2p"));
    // Both fees, and the request recorded by the handler (under the new code) and by the entry.
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'UP1'"), "99900");
    // Two inbox rows are expected for one request: one with the new code DX1 and one with the
    // keyword name.
    EXPECT_THAT(inboxRows(), ElementsAre("UP1@up1@p2p|REG DX1#Nama Baru#Jl Satu#BARU@P2P#4321#1111|1|5|UP1|DX1|0",
                                         "UP1@up1@p2p|REG DX1#Nama Baru#Jl Satu#BARU@P2P#4321#1111|1|5|UP1|"
                                         "RegistrasiResellerAdmin|0"));
}

TEST_F(RegistrationTest, UplineRegistrationRefusals) {
    // Wrong PIN: nothing written.
    msg("up1@p2p", "REG DX1#Nama#Jl#BARU@P2P#4321#9999");
    EXPECT_EQ(count("reseller"), 1u);
    // An identity that is already registered.
    msg("up1@p2p", "REG DX1#Nama#Jl#UP1@P2P#4321#1111");
    EXPECT_EQ(count("reseller"), 1u);
    // Too few fields: the format as an example, and the failure recorded with the request.
    msg("up1@p2p", "REG DX1#Nama");
    EXPECT_EQ(count("reseller"), 1u);
    EXPECT_THAT(replies(), ElementsAre("up1@p2p|5|PIN salah",
                                       "up1@p2p|5|Nomer HP: UP1@P2P Sudah Terdaftar Sebelumnya 2026-12-13 10:00:00",
                                       "up1@p2p|5|Format Salah Ex: REG#KodeReseller#NamaReseller#alamat#HPReseller#"
                                       "pinbaru#pin"));
    // The new code was not read yet when the message fell short.
    EXPECT_EQ(count("inbox", "pesan = 'Format kurang field 3REG DX1#Nama' AND trxid = ''"), 1u);
}

// UP101 already exists with an identity, so the registration takes the next downline code, UP0102,
// instead of failing.
TEST_F(RegistrationTest, UplineRegistrationOfACodeInUseTakesTheNextDownlineCode) {
    reseller("UP101", "1", "UP1");
    identity("UP101", "lama@p2p");
    msg("up1@p2p", "REG UP101#Nama#Jl#BARU@P2P#4321#1111");
    EXPECT_EQ(count("reseller", "kode_reseller = 'UP0102' AND kode_upline = 'UP1'"), 1u);
    EXPECT_EQ(identityRow("baru@p2p"), "UP0102|baru@p2p|1|5, 2026-12-13 10:00:00");
}

// <selisih> 50 becomes DX1's rebate, and <deposit> 25000 is moved from UP1. That gives DX1 -50 +
// 25000 = 24950 and UP1 100000 - 100 - 25000 = 74900. The empty <pinbaru> gets 7391.
TEST_F(RegistrationTest, RebateAndFirstDepositGoThroughGroupPricesAndTransfer) {
    format("RegistrasiResellerAdmin",
           "REG.<koderesellerbaru>.<namaresellerbaru>.<alamat>.<hpresellerbaru>.<pinbaru>.<selisih>.<deposit>.<pin>");
    msg("up1@p2p", "REG DX1#Nama#Jl#BARU@P2P##50#25000#1111");
    // Both fees, then the first deposit moved from the upline.
    EXPECT_EQ(resellerRow("DX1"), "DX1|Nama|24950|Jl|7391|1|1|1|UP1|3|G1");
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'UP1'"), "74900");
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', kode_kelompok, kode_reseller, kode_produk, rebat) FROM harga_agen"),
              "G1|DX1|UP1|50");
    EXPECT_THAT(replies(), Contains("up1@p2p|5|Setting Rebat(50) Baru Untuk (DX1) Berhasil 2026-12-13 10:00:00"));
    EXPECT_THAT(logLines("Terminal #5"), IsEmpty());
}

// Passing empty steps skips the rebate and first-deposit steps, each with one log line. The
// registration itself still completes, with DX1 left at -50.
TEST_F(RegistrationTest, MissingStepsAreSkippedWithOneLogLine) {
    format("RegistrasiResellerAdmin",
           "REG.<koderesellerbaru>.<namaresellerbaru>.<alamat>.<hpresellerbaru>.<pinbaru>.<selisih>.<deposit>.<pin>");
    RegistrasiResellerAdmin(*ctx, "UP1", "up1@p2p", "REG DX1#Nama#Jl#BARU@P2P##50#25000#1111", 5, {});
    EXPECT_EQ(resellerRow("DX1"), "DX1|Nama|-50|Jl|7391|1|1|1|UP1|3|G1");
    EXPECT_THAT(logLines("Terminal #5"), ElementsAre(HasSubstr("DX1: rebat 50 tidak diatur"),
                                                     HasSubstr("DX1: deposit awal 25000 tidak ditambahkan")));
}

// Recording stubs show what each step receives. setHarga gets the upline, its identity, the
// command text "UP DX1 50 1111" and terminal 5. tambahDeposit gets the upline, its identity, the
// new code, the amount and the terminal.
TEST_F(RegistrationTest, RebateAndFirstDepositGoThroughTheirCommands) {
    format("RegistrasiResellerAdmin",
           "REG.<koderesellerbaru>.<namaresellerbaru>.<alamat>.<hpresellerbaru>.<pinbaru>.<selisih>.<deposit>.<pin>");
    std::vector<std::string> calls;
    RegistrasiAdminSteps steps;
    steps.setHarga = [&](const std::string& m, const std::string& n, const std::string& t, int term) {
        calls.push_back(m + "|" + n + "|" + t + "|" + std::to_string(term));
    };
    steps.tambahDeposit = [&](const std::string& m, const std::string& n, const std::string& k, const std::string& j,
                              int term) { calls.push_back(m + "|" + n + "|" + k + "|" + j + "|" + std::to_string(term)); };
    RegistrasiResellerAdmin(*ctx, "UP1", "up1@p2p", "REG DX1#Nama#Jl#BARU@P2P##50#25000#1111", 5, steps);
    EXPECT_THAT(calls, ElementsAre("UP1|up1@p2p|UP DX1 50 1111|5", "UP1|up1@p2p|DX1|25000|5"));
}

} // namespace
} // namespace qovrel::test
