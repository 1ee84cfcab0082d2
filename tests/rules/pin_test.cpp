/*
 * Tests PinReseller and UpdatePin. PinReseller compares the given PIN with the stored one,
 * ignoring case and surrounding blanks. On a failure it queues a reply built from the
 * UserTidakDikenal template and charges that row's biaya through a '1-cost' ledger row. UpdatePin
 * stores a new PIN and queues a confirmation built from the dllPin template in opcode.ini, but
 * only when its flag is true.
 */
#include "rules/pin.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

// R1 has PIN AB12 and R2 an empty PIN, and the wrong-PIN template carries a fee of 200.
class PinTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, level) VALUES "
            "('R1', 'Ani', 1000, 'AB12', 1, 1), ('R2', 'Budi', 1000, '', 1, 1);");
        sql("INSERT INTO configuration (kode, parsing, level, biaya) VALUES "
            "('UserTidakDikenal', 'PIN salah <datetime>', 2, 200);");
        writeProgramFile("opcode.ini",
                         "[Pesan]\r\ndllPin=PIN <kodereseller> <namareseller> jadi <pin> <datetime> <trxid>\r\n");
    }
    // The newest job to a recipient, chosen by the highest id.
    std::string replyTo(const std::string& tujuan) {
        return scalar("SELECT pesan FROM job_quenue WHERE tujuan = '" + tujuan + "' ORDER BY id DESC LIMIT 1");
    }
};

TEST_F(PinTest, PinComparisonIgnoresCaseAndSurroundingBlanks) {
    // A match queues no reply and charges nothing.
    EXPECT_TRUE(PinReseller(*ctx, "R1", "0812", "ab12 "));
    EXPECT_TRUE(PinReseller(*ctx, "R1", "0812", " AB12"));
    EXPECT_EQ(count("job_quenue"), 0u);
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'"), "1000");
}

TEST_F(PinTest, WrongPinRepliesAndChargesTheFee) {
    EXPECT_FALSE(PinReseller(*ctx, "R1", "0812", "AB13"));
    // <datetime> is filled from the context clock.
    EXPECT_EQ(replyTo("0812"), "PIN salah 2026-12-13 10:00:00");
    EXPECT_EQ(scalar("SELECT terminal FROM job_quenue WHERE tujuan = '0812'"), "5");
    // 1000 - 200 = 800, matching the ledger row's harga_beli of 200.
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'"), "800");
    EXPECT_EQ(count("transaksi", "kode_transaksi = '1-cost' AND kode_reseller = 'R1' AND harga_beli = 200"), 1u);
}

TEST_F(PinTest, EmptyPinNeverPasses) {
    struct Case {
        const char* reseller;
        const char* pin;
    };
    // No row, an empty stored PIN, an empty PIN word.
    const Case cases[] = {{"R9", ""}, {"R9", " "}, {"R2", ""}, {"R2", " "}, {"R1", ""}};
    // Each refused case still queues one reply, so there are exactly as many jobs as cases.
    for (const Case& c : cases) EXPECT_FALSE(PinReseller(*ctx, c.reseller, "0812", c.pin)) << c.reseller;
    EXPECT_EQ(count("job_quenue", "tujuan = '0812'"), std::size(cases));
}

TEST_F(PinTest, UpdatePinWritesThePinAndConfirmsToTheGivenNumber) {
    // The confirmation fills the reseller's code, name and new PIN, but its <trxid> stays as
    // literal text.
    UpdatePin(*ctx, PinChange{"9X77", "R1", "ani@p2p"}, true);
    EXPECT_EQ(scalar("SELECT pin FROM reseller WHERE kode_reseller = 'R1'"), "9X77");
    EXPECT_EQ(replyTo("ani@p2p"), "PIN R1 Ani jadi 9X77 2026-12-13 10:00:00 <trxid>");
    // The new PIN matches regardless of case.
    EXPECT_TRUE(PinReseller(*ctx, "R1", "ani@p2p", "9x77"));
}

TEST_F(PinTest, UpdatePinWithFalseDoesNothing) {
    // With the flag false, both the stored PIN and the queue stay untouched.
    UpdatePin(*ctx, PinChange{"9X77", "R1", "ani@p2p"}, false);
    EXPECT_EQ(scalar("SELECT pin FROM reseller WHERE kode_reseller = 'R1'"), "AB12");
    EXPECT_EQ(count("job_quenue"), 0u);
}

TEST_F(PinTest, UnknownResellerNameIsNC) {
    // With no reseller row the name becomes NC, and the confirmation is still queued.
    UpdatePin(*ctx, PinChange{"1111", "R9", "0899"}, true);
    EXPECT_EQ(replyTo("0899"), "PIN R9 NC jadi 1111 2026-12-13 10:00:00 <trxid>");
}

} // namespace
} // namespace qovrel::test
