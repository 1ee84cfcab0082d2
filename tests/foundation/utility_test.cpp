/*
 * Tests clsUtility, each test on a new temporary program folder with a FakeClock, so log time
 * stamps are fixed. Settings come from a Setting.ini the test writes into that folder, so a check
 * can see the built-in behaviour first and the written setting afterwards.
 */
#include "foundation/utility.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

namespace qovrel {
namespace {

class UtilityTest : public ::testing::Test {
protected:
    static std::filesystem::path makeHome() {
        // mkdtemp fills in the XXXXXX and creates the folder; the destructor removes it along with
        // everything the test wrote.
        char pattern[] = "/tmp/qovrel-util-XXXXXX";
        return mkdtemp(pattern);
    }
    ~UtilityTest() override { std::filesystem::remove_all(home); }
    void write(const std::string& name, const std::string& text) { std::ofstream(home / name) << text; }

    std::filesystem::path home = makeHome();
    test::FakeClock clock;
    // Declared after home and clock, so both exist before util is built from them.
    clsUtility util{home.string(), clock};
};

TEST_F(UtilityTest, ChallengeIsHmacSha256HexAndStable) {
    // RFC 4231 test case 2.
    EXPECT_EQ(util.MakeChallenge("what do ya want for nothing?", "Jefe"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // The same input and key give the same digest, and a different key gives a different one.
    EXPECT_EQ(util.MakeChallenge("demo@p2p", "k"), util.MakeChallenge("demo@p2p", "k"));
    EXPECT_NE(util.MakeChallenge("demo@p2p", "k"), util.MakeChallenge("demo@p2p", "l"));
}

TEST_F(UtilityTest, ChallengeKeyIsASettingWithTheBuiltInDefault) {
    EXPECT_EQ(util.ChallengeKey(), "qzrvt5071");
    write("Setting.ini", "[Software]\nChallengeKey=rahasia\n");
    // The file is read again on each call, so writing it after the first call changes the answer.
    EXPECT_EQ(util.ChallengeKey(), "rahasia");
}

TEST_F(UtilityTest, RandomNumberCoversBothEnds) {
    std::set<int> seen;
    // Two thousand draws from a range of four make it all but certain that both bounds appear; a
    // range of one returns its only value.
    for (int i = 0; i < 2000; ++i) {
        const int n = util.RandomNumber(1, 4);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 4);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(util.RandomNumber(3, 3), 3);
}

TEST_F(UtilityTest, RegexFindGivesTheFirstMatchOrNothing) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* expected;
    };
    // The whole first match is returned, as "[1-9]0*" on "S100" gives "100". A pattern that
    // matches nothing, or one that does not compile, gives an empty string.
    const Case cases[] = {
        {"[a-zA-Z]+", "12S10abc", "S"},   {"[a-zA-Z]+", "S10abc", "S"},
        {"[a-zA-Z]{0}[0-9]{1,}[a-zA-Z]{0,}", "S10abc.1", "10abc"},
        {"[1-9]0*", "S100", "100"},      {"[a-zA-Z]0*", "x500", "x"},
        {"^(\\D*)", "PLN20", "PLN"},     {"\\d+", "abc", ""},
        {"(", "anything", ""}, // an invalid pattern finds nothing
    };
    for (const auto& c : cases) EXPECT_EQ(util.RegexFind(c.pattern, c.text), c.expected) << c.pattern << " " << c.text;
}

TEST_F(UtilityTest, SerialNumberByDefaultRuleAndPerTerminalPattern) {
    // With no [SN] entry, the number after "SN:" is taken; once Terminal3 has a pattern, its
    // capture group is returned for terminal 3.
    EXPECT_EQ(util.ExtractSN("Trx S10.0812 SUKSES SN:0412345678901. Saldo 5.000", 3), "0412345678901");
    EXPECT_EQ(util.ExtractSN("tanpa nomor seri", 3), "");
    write("Setting.ini", "[SN]\nTerminal3=Ref\\s*(\\d+)\n");
    EXPECT_EQ(util.ExtractSN("OK Ref 998877 terima kasih", 3), "998877");
}

TEST_F(UtilityTest, LogLinesAreAppendedWithATimeStampOnOneLine) {
    util.WriteLog(util.logFolder(), "Terminal #5", "satu");
    // CR and LF each become a space, so one entry stays on one line.
    util.WriteLog(util.logFolder(), "Terminal #5", "dua\r\ntiga");
    // The log file is named after the second argument plus ".log", inside the log folder of home.
    std::ifstream in(home / "log" / "Terminal #5.log");
    std::string a, b, c;
    std::getline(in, a);
    std::getline(in, b);
    EXPECT_EQ(a, "[2026-12-13 10:00:00] satu");
    EXPECT_EQ(b, "[2026-12-13 10:00:00] dua  tiga");
    EXPECT_FALSE(std::getline(in, c));
}

TEST_F(UtilityTest, IniReadAndWriteInTheProgramFolder) {
    // A missing file reads as empty. WriteINI creates the file, and names are then matched without
    // regard to case.
    EXPECT_EQ(util.ReadINI("opcode.ini", "Pesan", "Pesan1"), "");
    ASSERT_TRUE(util.WriteINI("opcode.ini", "Pesan", "Pesan1", "a,b;c"));
    EXPECT_EQ(util.ReadINI("opcode.ini", "PESAN", "pesan1"), "a,b;c");
}

} // namespace
} // namespace qovrel
