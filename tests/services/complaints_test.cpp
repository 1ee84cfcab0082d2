/*
 * Tests the complaint handler and its counter against the database. The fixture registers reseller
 * AGEN on agen@p2p, sets the receipt text, the administrator identity, and a stored Ip value that
 * canned answers insert. Tests send complaints either through msg(), the message path, or by
 * calling Keluhan directly. They read back the stored custserv rows and the queued replies.
 * Keluhan returns whether a canned answer was found.
 */
#include "services/complaints.h"

#include "account_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// AGEN complains from agen@p2p with "K ..."; the administrator is admin@p2p.
class ComplaintsTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        reseller("AGEN", "2222");
        identity("AGEN", "agen@p2p");
        writeProgramFile("opcode.ini", "[Pesan]\r\nPesan7=Keluhan sudah diterima\r\n");
        rt.hpAdmin = "admin@p2p";
        // The answer placeholder <localhost> is replaced with this stored Ip.
        store.save("ar_sql", "Settings", "Ip", "10.0.0.9");
    }
    std::vector<std::string> stored() {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT kode_reseller, hp_reseller, keterangan FROM custserv ORDER BY id"))
            out.push_back(r.text("kode_reseller") + "|" + r.text("hp_reseller") + "|" + r.text("keterangan"));
        return out;
    }
    void answers(const std::string& rows) { sql("INSERT INTO balasan (jenis, katakunci, balasan) VALUES " + rows + ";"); }
};

TEST_F(ComplaintsTest, SameComplaintIsStoredTwiceAtMost) {
    // Four identical complaints store only two rows, lower-cased and stamped with the time and
    // terminal. Across all four sends, the replies hold a single receipt.
    for (int i = 0; i < 4; ++i) msg("agen@p2p", "K Saldo saya hilang");
    const std::string row = "AGEN|agen@p2p|k saldo saya hilang [Tgl Complain=2026-12-13 10:00:00]Di Terminal #5";
    EXPECT_THAT(stored(), ElementsAre(row, row));
    EXPECT_THAT(replies(), ElementsAre("agen@p2p|5|Keluhan sudah diterima"));
}

TEST_F(ComplaintsTest, ForwardedToTheAdministratorWhenSwitchedOn) {
    // With this switch on, the complaint goes to the administrator as "reseller (identity): text"
    // in place of the receipt.
    rt.autoAlih = "1";
    msg("agen@p2p", "K Saldo saya hilang");
    EXPECT_THAT(replies(), ElementsAre("admin@p2p|5|AGEN (agen@p2p): k saldo saya hilang"));
}

TEST_F(ComplaintsTest, CannedAnswersOnlyForTheFirstComplaintOfAText) {
    rt.autoRespon = 1;
    // Only jenis 'CS' counts, and keywords match regardless of case. An answer split on ';#;'
    // becomes separate replies, so 'gagal' gives three and 'saldo' none.
    answers("('CS', 'saldo', 'Cek saldo dengan SALDO'), ('CS', 'gagal', 'Jawab satu;#;Jawab dua di <localhost>'), "
            "('CS', 'GAGAL', 'Jawab tiga'), ('LAIN', 'gagal', 'bukan CS')");
    EXPECT_TRUE(Keluhan(*ctx, "agen@p2p", "AGEN", "k trx gagal terus"));
    EXPECT_THAT(replies(), ElementsAre("agen@p2p|5|Jawab satu", "agen@p2p|5|Jawab dua di 10.0.0.9",
                                       "agen@p2p|5|Jawab tiga"));
    clearReplies();
    // The second time: the keyword still matches, but only the receipt is sent.
    EXPECT_TRUE(Keluhan(*ctx, "agen@p2p", "AGEN", "k trx gagal terus"));
    EXPECT_THAT(replies(), ElementsAre("agen@p2p|5|Keluhan sudah diterima"));
    // No keyword matches, so the call returns false.
    EXPECT_FALSE(Keluhan(*ctx, "agen@p2p", "AGEN", "k halo"));
}

TEST_F(ComplaintsTest, EmptyKeywordMatchesNothing) {
    rt.autoRespon = 1;
    // An empty keyword never matches, so only the 'gagal' answer is sent and "k halo" finds
    // nothing.
    answers("('CS', '', 'Jawaban umum'), ('CS', 'gagal', 'Jawaban gagal')");
    EXPECT_TRUE(Keluhan(*ctx, "agen@p2p", "AGEN", "k trx gagal"));
    EXPECT_FALSE(Keluhan(*ctx, "agen@p2p", "AGEN", "k halo"));
    EXPECT_THAT(replies(), ElementsAre("agen@p2p|5|Jawaban gagal"));
}

TEST_F(ComplaintsTest, OnlyComplaintsThatReallyBeginWithTheTextAreCounted) {
    struct Case {
        const char* earlier; // stored twice before
        const char* text;
    };
    // Each new text differs from the stored one only by the characters _, %, or a backslash.
    // Counting treats them literally, so the new text counts 0, the stored text counts 2, and the
    // new complaint becomes a third row.
    for (const Case& c : {Case{"k abc", "k a_c"}, Case{"k 50 ribu", "k 50%"}, Case{"k c:xy", "k c:\\y"}}) {
        sql("DELETE FROM custserv;");
        for (int i = 0; i < 2; ++i)
            db.execute("INSERT INTO custserv (kode_reseller, hp_reseller, keterangan) VALUES ('AGEN', 'agen@p2p', ?)",
                       {std::string(c.earlier) + " [Tgl Complain=2026-12-12 10:00:00]Di Terminal #5"});
        EXPECT_EQ(JumlahKeluhan(*ctx, "agen@p2p", c.text), 0) << c.text;
        EXPECT_EQ(JumlahKeluhan(*ctx, "agen@p2p", c.earlier), 2) << c.earlier;
        Keluhan(*ctx, "agen@p2p", "AGEN", c.text);
        EXPECT_EQ(count("custserv"), 3u) << c.text;
    }
}

} // namespace
} // namespace qovrel::test
