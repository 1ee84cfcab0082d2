// What the program says and does when it may not run, and the line limit of the stdio link.
#include "stdio_fixture.h"

namespace qovrel::test {
namespace {

TEST_F(StdioTest, AMalformedTerminalNameIsRefusedAtStart) {
    struct Case {
        const char* terminal;
        int exitCode;
        const char* says;
    };
    // Three refusals, each with exit code 2: a number that is not digits, 70000, and 0.
    for (const Case& c : {Case{"Terminal #abc@@Test@@1@@", 2, "malformed terminal name \"Terminal #abc\""},
                          Case{"Terminal #70000@@Test@@1@@", 2, "malformed terminal name \"Terminal #70000\""},
                          Case{"Terminal #0@@Test@@1@@", 2, "malformed terminal name"}}) {
        SCOPED_TRACE(c.terminal);
        QovrelOptions o;
        o.home = home;
        o.config = config.path;
        o.password = ScratchDatabase::instance().server().password;
        o.terminal = c.terminal;
        // Shorter than the default timeout, since each refusal is expected well within 10 seconds.
        o.timeoutMs = 20000;
        const QovrelRun r = runQovrel(o);
        ASSERT_TRUE(r.finished) << r.console;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.console;
        EXPECT_NE(r.console.find(c.says), std::string::npos) << r.console;
        EXPECT_LT(r.seconds, 10.0); // said at start, not after a watch
    }
}

TEST_F(StdioTest, ALineOverTheLinkLimitIsRefusedAndTheNextIsRead) {
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    peer("agen5");
    // The first line is "apa " plus 70000 x's, 70004 bytes, which is over the 65536-byte limit
    // logged below; the second line must still be read and acknowledged.
    const QovrelRun r = run({"apa " + std::string(70000, 'x'), "apa kabar"});
    ASSERT_FALSE(r.sent.empty()) << r.console;
    EXPECT_NE(r.sent[0].find("Pesan apa kabar di terima"), std::string::npos) << r.sent[0];
    // No part of the refused line may reach the output.
    for (const std::string& s : r.sent) EXPECT_EQ(s.find("xxxx"), std::string::npos);
    const std::string log = logText("Terminal #5");
    EXPECT_NE(log.find("Link text of 70004 bytes refused: longer than 65536 bytes"), std::string::npos) << log;
}

} // namespace
} // namespace qovrel::test
