/*
 * Checks adding, removing and replacing the identities a reseller sends from, together with the
 * limit read from opcode.ini. SetUp gives R1 two identities and LAIN one, defines the keywords and
 * reply texts, and writes a limit of 3. The deposit checks expect the reply values 10 and 20 as
 * fees. identitiesOf lists a reseller's identities in insert order and flags any whose stored
 * challenge differs from one recomputed from the lower-cased identity, so new rows are also
 * checked for a correct challenge. expectRefused sends requests that must each fail, then confirms
 * that nothing changed.
 */
#include "services/identities.h"

#include "account_fixture.h"
#include "foundation/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// R1 (PIN 1234) sends from r1@p2p and also owns 0811; LAIN owns lain@p2p. LimitHp is 3.
class IdentitiesTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        reseller("R1", "1234");
        reseller("LAIN", "3333");
        identity("R1", "r1@p2p");
        identity("R1", "0811");
        identity("LAIN", "lain@p2p");
        keywordsFrom("('TambahHPReseller', 'TAMBAHHP', 1, 0), ('GantiHPReseller', 'GANTIHP', 1, 0), "
                     "('BalasanTambahHP', 'Tambah <hpresellerbaru>[<kodereseller><namareseller>] <datetime>', 2, 10), "
                     "('JawabanGantiHP', 'Ganti <hpresellerbaru>[<kodereseller><namareseller>] <datetime>', 2, 0), "
                     "('BalasanGantiHP', 'biaya', 2, 20), ('UserTidakDikenal', 'PIN salah', 2, 0)");
        limit("3");
    }
    // The limit lives in the program's opcode.ini, so a test can rewrite it between messages, as
    // AddRefusals does.
    void limit(const std::string& n) { writeProgramFile("opcode.ini", "[Reseller]\r\nLimitHp=" + n + "\r\n"); }
    std::vector<std::string> identitiesOf(const std::string& kode) {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT hp, challenge FROM hp_reseller WHERE kode_reseller = ? ORDER BY id", {kode})) {
            // The challenge is recomputed from the lower-cased identity and the utility's key. A
            // mismatch is appended to the entry, so ElementsAre shows which row is wrong.
            const bool challengeRight = r.text("challenge") == util->MakeChallenge(toLower(r.text("hp")), util->ChallengeKey());
            out.push_back(r.text("hp") + (challengeRight ? "" : " (challenge salah)"));
        }
        return out;
    }
    std::string deposit() { return scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'"); }

    struct Refusal {
        const char* text;
        const char* reply;
    };
    // Each request from r1@p2p gets its one refusal; no identity and no fee changes.
    void expectRefused(std::initializer_list<Refusal> cases) {
        // Replies are cleared before each request, so each case compares only its own answer.
        for (const Refusal& c : cases) {
            clearReplies();
            msg("r1@p2p", c.text);
            EXPECT_THAT(replies(), ElementsAre(std::string("r1@p2p|5|") + c.reply)) << c.text;
        }
        // After all the refusals, both identity lists and R1's 100000 deposit must be unchanged.
        EXPECT_THAT(identitiesOf("R1"), ElementsAre("r1@p2p", "0811"));
        EXPECT_THAT(identitiesOf("LAIN"), ElementsAre("lain@p2p"));
        EXPECT_EQ(deposit(), "100000");
    }
};

TEST_F(IdentitiesTest, AddingAnIdentity) {
    // The identity is stored lower-cased while the reply echoes it as sent. The opr column holds
    // terminal 5 and the current time.
    msg("r1@p2p", "TAMBAHHP BARU@P2P 1234");
    EXPECT_THAT(identitiesOf("R1"), ElementsAre("r1@p2p", "0811", "baru@p2p"));
    EXPECT_EQ(scalar("SELECT opr FROM hp_reseller WHERE hp = 'baru@p2p'"), "5, 2026-12-13 10:00:00");
    // A successful add is followed by a reply listing all of the reseller's identities, numbered.
    EXPECT_THAT(replies(), ElementsAre("r1@p2p|5|Tambah BARU@P2P[] 2026-12-13 10:00:00",
                                       "r1@p2p|5|NO/ID:1.r1@p2p, 2.0811, 3.baru@p2p"));
    // Adding costs 10.
    EXPECT_EQ(deposit(), "99990");
}

TEST_F(IdentitiesTest, AddRefusals) {
    // Already registered, to anyone.
    msg("r1@p2p", "TAMBAHHP LAIN@P2P 1234");
    // The limit (3) reached after one more.
    msg("r1@p2p", "TAMBAHHP satu@p2p 1234");
    // satu@p2p brings R1 to three identities, so dua@p2p is refused with the limit named. LAIN@P2P
    // was refused before that because lain@p2p exists under another reseller, whatever the letter
    // case.
    msg("r1@p2p", "TAMBAHHP dua@p2p 1234");
    EXPECT_THAT(identitiesOf("R1"), ElementsAre("r1@p2p", "0811", "satu@p2p"));
    EXPECT_THAT(replies(), ElementsAre("r1@p2p|5|NO/ID (LAIN@P2P) Sudah ada dalam daftar!!", HasSubstr("Tambah satu"),
                                       HasSubstr("NO/ID:"),
                                       "r1@p2p|5|Maaf Nomer HP= dua@p2p Sudah Tidak bisa di tambahkan dalam data, Max 3"));
    // LimitHp 0: no limit.
    limit("0");
    // With LimitHp 0 the same request succeeds, giving four identities.
    msg("r1@p2p", "TAMBAHHP dua@p2p 1234");
    EXPECT_EQ(identitiesOf("R1").size(), 4u);
}

TEST_F(IdentitiesTest, LongListIsSentAgainFromItsEighthEntry) {
    limit("0");
    // Seven extra identities make nine before the add and ten after.
    for (int i = 3; i <= 9; ++i) identity("R1", "identitas-panjang-" + std::to_string(i) + "@p2p");
    msg("r1@p2p", "TAMBAHHP akhir@p2p 1234");
    const auto r = replies();
    ASSERT_EQ(r.size(), 3u);
    // The first list reply stops before entry 8. The entries from the eighth on come in a further
    // reply that starts with a blank.
    EXPECT_THAT(r[1], HasSubstr("r1@p2p|5|NO/ID:1.r1@p2p, 2.0811, 3.identitas-panjang-3@p2p"));
    // The further reply goes out through the automatic sender choice.
    EXPECT_EQ(r[2], "r1@p2p|5| 8.identitas-panjang-8@p2p, 9.identitas-panjang-9@p2p, 10.akhir@p2p");
}

TEST_F(IdentitiesTest, RemovingAnIdentity) {
    // The DEL prefix inside TAMBAHHP removes the identity that follows it instead of adding one,
    // and costs the same 10.
    msg("r1@p2p", "TAMBAHHP DEL0811 1234");
    EXPECT_THAT(identitiesOf("R1"), ElementsAre("r1@p2p"));
    EXPECT_THAT(replies(), ElementsAre("r1@p2p|5|HAPUS NO/ID (0811) BERHASIL!!", "r1@p2p|5|NO/ID:1.r1@p2p"));
    EXPECT_EQ(deposit(), "99990");
}

TEST_F(IdentitiesTest, RemovalOfWhatIsNotTheRequestersOwnIsRefused) {
    // Removal is refused for an unknown identity and for another reseller's identity, both with
    // the same wording. It is also refused for the sender's own identity in either letter case.
    expectRefused({
        {"TAMBAHHP delnone@p2p 1234", "HAPUS NO/ID (none@p2p) GAGAL, karena Sudah TIDAK ADA dalam daftar!!"},
        // Another reseller's identity: nothing is removed, and the reply says so.
        {"TAMBAHHP DELLAIN@P2P 1234", "HAPUS NO/ID (LAIN@P2P) GAGAL, karena Sudah TIDAK ADA dalam daftar!!"},
        // The identity the request came from, in any letter case.
        {"TAMBAHHP DELR1@P2P 1234", "Permintaan DETELE Number R1@P2P Ditolak, Nomer Sendiri tidak bisa di Execute"},
        {"TAMBAHHP delr1@p2p 1234", "Permintaan DETELE Number r1@p2p Ditolak, Nomer Sendiri tidak bisa di Execute"},
    });
}

TEST_F(IdentitiesTest, ReplacingAnIdentity) {
    // GANTIHP takes the old identity, the new one and the PIN. Only the replacement reply is sent,
    // and the fee is 20.
    msg("r1@p2p", "GANTIHP 0811 0812 1234");
    EXPECT_THAT(identitiesOf("R1"), ElementsAre("r1@p2p", "0812"));
    EXPECT_THAT(replies(), ElementsAre("r1@p2p|5|Ganti 0812[] 2026-12-13 10:00:00"));
    EXPECT_EQ(deposit(), "99980");
}

TEST_F(IdentitiesTest, ReplacementRefusals) {
    // Replacement needs the old identity to be R1's own and the new one to be unused by anyone.
    // The sender's own identity cannot be replaced.
    expectRefused({
        {"GANTIHP lain@p2p 0899 1234", "Maaf Permintaan Ganti lain@p2p to 0899 Ditolak!, Nomer tidak dalam daftar"},
        {"GANTIHP 0700 0899 1234", "Maaf Permintaan Ganti 0700 to 0899 Ditolak!, Nomer tidak dalam daftar"},
        {"GANTIHP 0811 LAIN@P2P 1234", "Maaf No/id LAIN@P2P Sudah Ada di dalam daftar"},
        {"GANTIHP R1@P2P 0899 1234", "Permintaan DETELE Number R1@P2P Ditolak, Nomer Sendiri tidak bisa di Execute"},
    });
}

TEST_F(IdentitiesTest, UnreadableLimitCountsAsNone) {
    // A limit that is not a number is logged under the reseller and treated as no limit. With 2,
    // R1's two identities already reach it.
    limit("banyak");
    EXPECT_FALSE(BatasHPTercapai(*ctx, "R1"));
    EXPECT_THAT(logLines("Terminal #5"), ElementsAre(HasSubstr("LimitHP R1 ")));
    limit("2");
    EXPECT_TRUE(BatasHPTercapai(*ctx, "R1"));
}

} // namespace
} // namespace qovrel::test
