/*
 * Tests the reseller status and information commands. A master changes another reseller's status
 * with STATUS and the change is announced to both parties; INFO replies with the sender's own
 * identities, level and balance, split into several replies past 160 characters. Messages go
 * through msg(), and results are read from the status column and the queued replies.
 */
#include "services/reseller_status.h"

#include "account_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// MASTER (status 2) and AGEN (status 1) with identities; TARGET without identity of its own.
class ResellerStatusTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // Arguments as used here are code, PIN, upline, level, group, deposit and status. MASTER's
        // status 2 is what allows STATUS, and AGEN's 1234567 appears in INFO as "1,234,567".
        reseller("MASTER", "1111", "", 1, "UMUM", 100000, 2);
        reseller("AGEN", "2222", "MASTER", 3, "UMUM", 1234567);
        reseller("TARGET", "3333", "MASTER");
        identity("MASTER", "master@p2p");
        identity("AGEN", "agen@p2p");
        identity("AGEN", "0812345");
        identity("TARGET", "target@p2p");
        keywordsFrom("('SetStatusReseller', 'STATUS', 1, 0), ('InfoReseller', 'INFO', 1, 0), "
                     "('ResellerAktif', 'Aktif lagi <datetime>', 2, 0), "
                     "('ResellerInaktif', 'Nonaktif <datetime>', 2, 0), ('UserTidakDikenal', 'PIN salah', 2, 0)");
    }
    std::string status(const std::string& kode) {
        return scalar("SELECT status FROM reseller WHERE kode_reseller = '" + kode + "'");
    }
};

TEST_F(ResellerStatusTest, MasterSwitchesResellersOffAndOn) {
    // Status 0 and 1 each send a confirmation to the master and the ResellerInaktif or
    // ResellerAktif template to the target's identity.
    msg("master@p2p", "STATUS TARGET 0 1111");
    EXPECT_EQ(status("TARGET"), "0");
    msg("master@p2p", "STATUS TARGET 1 1111");
    EXPECT_EQ(status("TARGET"), "1");
    EXPECT_THAT(replies(), ElementsAre("master@p2p|5|TARGET Sudah Di Nonaktifkan 2026-12-13 10:00:00",
                                       "target@p2p|5|Nonaktif 2026-12-13 10:00:00",
                                       "master@p2p|5|TARGET Sudah Diaktifkan 2026-12-13 10:00:00",
                                       "target@p2p|5|Aktif lagi 2026-12-13 10:00:00"));
    // Any other value is written without a reply.
    clearReplies();
    msg("master@p2p", "STATUS TARGET 5 1111");
    EXPECT_EQ(status("TARGET"), "5");
    EXPECT_THAT(replies(), IsEmpty());
}

TEST_F(ResellerStatusTest, OnlyAMasterChangesAStatus) {
    // AGEN is not a master, so TARGET keeps status 1 and only a refusal goes back.
    msg("agen@p2p", "STATUS TARGET 0 2222");
    EXPECT_EQ(status("TARGET"), "1");
    EXPECT_THAT(replies(), ElementsAre("agen@p2p|5|Yth AGEN Status Anda Bukan Master 2026-12-13 10:00:00"));
}

TEST_F(ResellerStatusTest, InformationAboutTheOwnCode) {
    // INFO with or without the sender's own code gives the same reply. Identities are joined by ",
    // ", lines are separated by \r\n, and the balance has thousands separators.
    msg("agen@p2p", "INFO 2222");
    msg("agen@p2p", "INFO AGEN 2222");
    const std::string info = "agen@p2p|5|ID:[AGEN] agen@p2p, 0812345 \r\nLevel:3 \r\nSaldo Rp.1,234,567";
    EXPECT_THAT(replies(), ElementsAre(info, info));
}

TEST_F(ResellerStatusTest, InformationRefusals) {
    // Another reseller's code, even one that exists; a code without identities.
    msg("agen@p2p", "INFO TARGET 2222");
    msg("agen@p2p", "INFO NOBODY 2222");
    EXPECT_THAT(replies(), ElementsAre("agen@p2p|5|Maaf Request Info Reseller TARGET Tidak di ijinkan silahkan hubungi "
                                       "CS kami 2026-12-13 10:00:00",
                                       "agen@p2p|5|Info Reseller NOBODY Tidak ditemukan, Coba ulangi lagi dengan kode "
                                       "reseller yang benar 2026-12-13 10:00:00"));
}

TEST_F(ResellerStatusTest, InformationIsCutAt160Characters) {
    // "ID:[AGEN] agen@p2p, 0812345, <x> \r\nLevel:3 \r\nSaldo Rp.1,234,567": 60 characters and <x>.
    struct Case {
        std::size_t extra;
        std::size_t replies;
    };
    // 60 + 100 = 160 characters fits one reply. At 161, the 161st character, the final "7" of
    // "1,234,567", spills into a second reply.
    for (const Case& c : {Case{100, 1u}, Case{101, 2u}}) {
        clearReplies();
        // Removes the previous case's long identity, so each case has exactly one x-identity.
        sql("DELETE FROM hp_reseller WHERE hp LIKE 'x%';");
        identity("AGEN", std::string(c.extra, 'x'));
        TampilInfoReseller(*ctx, "AGEN", "agen@p2p", 5);
        const auto r = replies();
        ASSERT_EQ(r.size(), c.replies) << c.extra;
        EXPECT_EQ(r[0].size(), std::string("agen@p2p|5|").size() + std::min<std::size_t>(160, 60 + c.extra));
        if (c.replies == 2) {
            EXPECT_EQ(r[1], "agen@p2p|5|7");
        }
    }
}

} // namespace
} // namespace qovrel::test
