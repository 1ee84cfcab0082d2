/*
 * Checks parseCommandLine on argv built from plain strings. It covers the
 * name@@label@@index@@password argument, how a label the shell split at a blank is joined back,
 * and the fallback password passed as the third argument. It also checks the options and that the
 * password is blanked out of argv in place. terminalNumberOf is checked on its own.
 */
#include "link/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace qovrel {
namespace {

// argv the way the program gets it: writable C strings.
struct Argv {
    // Prepends the program name as argv[0]. pointers point into storage's strings, so storage must
    // not grow after this or they dangle.
    explicit Argv(std::vector<std::string> args) : storage(std::move(args)) {
        storage.insert(storage.begin(), "qovrel");
        for (auto& s : storage) pointers.push_back(s.data());
    }
    int argc() const { return static_cast<int>(pointers.size()); }
    // Hands out writable pointers so parseCommandLine can overwrite the password inside argv.
    char** argv() { return pointers.data(); }
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

// One row of expectations. password is what parseCommandLine should return when "env-pw" is the
// environment fallback.
struct Case {
    const char* name;
    std::vector<std::string> args;
    bool reserved, hasParts;
    std::string terminalName, label;
    int index;
    std::string password;
};

TEST(CommandLine, Parts) {
    const std::vector<Case> cases = {
        {"four parts", {"Terminal #3@@Tarsim App@@2@@s3cret"}, false, true, "Terminal #3", "Tarsim App", 2, "s3cret"},
        {"empty password takes the environment", {"Terminal #3@@App@@2@@"}, false, true, "Terminal #3", "App", 2, "env-pw"},
        {"three parts: password from the environment", {"Terminal #4@@App@@1"}, false, true, "Terminal #4", "App", 1,
         "env-pw"},
        {"reserved", {"Reserved"}, true, false, "", "", 0, ""},
        {"no parts", {"hello"}, false, false, "", "", 0, "env-pw"},
        {"label split at a blank by the shell", {"--headless", "Terminal #7@@Tarsim", "App@@5@@pw"}, false, true,
         "Terminal #7", "Tarsim App", 5, "pw"},
        {"password holding @@", {"Terminal #1@@A@@1@@p@@w"}, false, true, "Terminal #1", "A", 1, "p@@w"},
        {"index that is no number", {"Terminal #1@@A@@x@@pw"}, false, true, "Terminal #1", "A", 0, "pw"},
    };
    // In "label split at a blank by the shell", "Terminal #7@@Tarsim" and "App@@5@@pw" are joined
    // with a blank, giving label "Tarsim App" and index 5. A "reserved" row expects an empty
    // password, while "no parts" still gets "env-pw".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Argv a(c.args);
        const CommandLine cl = parseCommandLine(a.argc(), a.argv(), "env-pw");
        // Every case must parse without an error, even the non-numeric index, which just becomes
        // 0.
        EXPECT_EQ(cl.error, "");
        EXPECT_EQ(cl.reserved, c.reserved);
        EXPECT_EQ(cl.hasParts, c.hasParts);
        EXPECT_EQ(cl.terminalName, c.terminalName);
        EXPECT_EQ(cl.label, c.label);
        EXPECT_EQ(cl.terminalIndex, c.index);
        EXPECT_EQ(cl.password, c.password);
    }
}

TEST(CommandLine, TerminalNumber) {
    EXPECT_EQ(terminalNumberOf("Terminal #3"), 3);
    EXPECT_EQ(terminalNumberOf("Terminal #12"), 12);
    // No digits after "#" gives 0, not an error.
    EXPECT_EQ(terminalNumberOf("Terminal #"), 0);
    EXPECT_EQ(terminalNumberOf("Terminal #99999"), 0); // beyond a 16-bit terminal number
}

TEST(CommandLine, PasswordIsBlankedInArgv) {
    // The last two arguments join into "Terminal #3@@App Two@@2@@top secret". The password sits
    // only in the fourth, so only that argument is changed.
    Argv a({"--home", "/tmp/x", "Terminal #3@@App", "Two@@2@@top secret"});
    const CommandLine cl = parseCommandLine(a.argc(), a.argv(), "");
    EXPECT_EQ(cl.password, "top secret");
    EXPECT_EQ(cl.label, "App Two");
    std::string all;
    for (int i = 0; i < a.argc(); ++i) all += std::string(a.argv()[i]) + " ";
    EXPECT_EQ(all.find("secret"), std::string::npos) << all;
    EXPECT_STREQ(a.argv()[3], "Terminal #3@@App");
    // Only what follows the final @@ is overwritten; "Two@@2@@" survives intact.
    EXPECT_EQ(std::string(a.argv()[4]).substr(0, 8), "Two@@2@@");
}

TEST(CommandLine, Options) {
    Argv a({"--home", "/srv/q", "--headless", "--link", "stdio", "--metrics", "127.0.0.1:9101", "Terminal #1@@A@@1@@"});
    const CommandLine cl = parseCommandLine(a.argc(), a.argv(), "");
    EXPECT_EQ(cl.home, "/srv/q");
    EXPECT_TRUE(cl.headless);
    EXPECT_TRUE(cl.stdioLink);
    EXPECT_EQ(cl.metrics, "127.0.0.1:9101");
    EXPECT_EQ(cl.terminalName, "Terminal #1");
    Argv plain({"Terminal #1@@A@@1@@"});
    EXPECT_EQ(parseCommandLine(plain.argc(), plain.argv(), "").metrics, ""); // nothing served unless asked
    Argv noValue({"Terminal #1@@A@@1@@", "--metrics"});
    // --metrics as the last argument has no value, which is an error rather than an empty address.
    EXPECT_NE(parseCommandLine(noValue.argc(), noValue.argv(), "").error, "");

    // tcp is refused as a --link value, and an unknown option is an error even with no terminal
    // argument.
    Argv bad({"--link", "tcp", "Terminal #1@@A@@1@@"});
    EXPECT_NE(parseCommandLine(bad.argc(), bad.argv(), "").error, "");
    Argv unknown({"--frobnicate"});
    EXPECT_NE(parseCommandLine(unknown.argc(), unknown.argv(), "").error, "");
}

} // namespace
} // namespace qovrel
