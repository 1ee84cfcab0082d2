/*
 * Tests two things: building a connection string from DatabaseSettings, and opening a Database
 * with the Setting.ini in the program folder. The string tests fix the key order, the fixed OPTION
 * value and the kTimeouts suffix. They also fix how values are braced, so that a semicolon or a
 * closing brace inside a value cannot start a key of its own. The ConnectTest cases write
 * Setting.ini into the test home, call Connect, and check either the open or the reason Connect
 * writes into its error string.
 */
#include "foundation/connect.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

// Comes after every other key, so each expected string in this file ends with it, after port and
// socket when those are present.
const std::string kTimeouts = ";CONN_TIMEOUT=5;READ_TIMEOUT=15;WRITE_TIMEOUT=15;INITSTMT={SET SESSION innodb_lock_wait_timeout=10}";

TEST(ConnectionString, HasTheFamilysFormAndOptionalPortAndSocket) {
    // Port and socket start empty and then leave no key at all; once set, they follow OPTION, port
    // first.
    DatabaseSettings s{"MariaDB Unicode", "127.0.0.1", "tarsim", "qovrel", "", ""};
    EXPECT_EQ(connectionString(s, "pw"),
              "DRIVER=MariaDB Unicode;SERVER=127.0.0.1;DATABASE=tarsim;UID=qovrel;PWD=pw;OPTION=20585" + kTimeouts);
    s.port = "33306";
    s.socket = "/tmp/x.sock";
    EXPECT_EQ(connectionString(s, "pw"),
              "DRIVER=MariaDB Unicode;SERVER=127.0.0.1;DATABASE=tarsim;UID=qovrel;PWD=pw;OPTION=20585;PORT=33306;"
              "SOCKET=/tmp/x.sock" + kTimeouts);
}

// Only the option constant is checked: bit 4 of the mask must be clear.
TEST(ConnectionString, TheDriverTraceIsNeverSwitchedOn) { EXPECT_EQ(kDriverOptions & 4, 0); }

TEST(ConnectionString, AValueCannotAddKeysOfItsOwn) {
    DatabaseSettings s{"MariaDB Unicode", "h", "d", "u", "", ""};
    // The password is wrapped in braces, so ";SOCKET=/evil" stays inside PWD, and a closing brace
    // inside a value is doubled: "b}c" becomes "{b}}c}".
    EXPECT_EQ(connectionString(s, "a;SOCKET=/evil"),
              "DRIVER=MariaDB Unicode;SERVER=h;DATABASE=d;UID=u;PWD={a;SOCKET=/evil};OPTION=20585" + kTimeouts);
    EXPECT_EQ(connectionString(s, "b}c"),
              "DRIVER=MariaDB Unicode;SERVER=h;DATABASE=d;UID=u;PWD={b}}c};OPTION=20585" + kTimeouts);
}

TEST(ConnectionString, TheDriverMayBeBracedOrQuotedAndOtherValuesStayBraced) {
    struct Case {
        const char* driver;
        const char* written;
    };
    // One layer of braces, double or single quotes and outer spaces is stripped from the driver. A
    // value that still holds a brace, a semicolon or an equals sign is braced again:
    // "{x};UID=root" becomes "{{x}};UID=root}", and "a=b" becomes "{a=b}".
    for (const Case& c : {Case{"{MySQL ODBC 8.0 Unicode Driver}", "MySQL ODBC 8.0 Unicode Driver"},
                          Case{"\"MariaDB Unicode\"", "MariaDB Unicode"}, Case{"'MariaDB Unicode'", "MariaDB Unicode"},
                          Case{" MariaDB Unicode ", "MariaDB Unicode"}, Case{"{a}}b}", "{a}}b}"},
                          Case{"{x};UID=root", "{{x}};UID=root}"}, Case{"a=b", "{a=b}"}}) {
        DatabaseSettings s{c.driver, "h", "d", "u", "", ""};
        // Only the DRIVER part is compared, cut off at the first ";SERVER=h".
        EXPECT_EQ(connectionString(s, "p").substr(0, connectionString(s, "p").find(";SERVER=h")),
                  std::string("DRIVER=") + c.written)
            << c.driver;
    }
}

class ConnectTest : public DbTest {
protected:
    std::string setting(const std::string& driver, const std::string& port) {
        const auto& s = ScratchDatabase::instance().server();
        // The lines end in CRLF and carry no password, because Connect takes the password as its
        // own argument.
        return "[Database]\r\nDriver=" + driver + "\r\nServer=" + s.host + "\r\nDatabase=" +
               ScratchDatabase::instance().name() + "\r\nUID=" + s.user + "\r\nPort=" + port + "\r\n";
    }
    const std::string password = ScratchDatabase::instance().server().password;
};

TEST_F(ConnectTest, BracedAndQuotedDriverLinesOpen) {
    // Setting.ini names a TCP port here, so a test server reached only by socket cannot run this
    // case.
    if (ScratchDatabase::instance().server().port.empty()) GTEST_SKIP() << "the test server has no TCP port";
    for (const char* driver : {"{MariaDB Unicode}", "\"MariaDB Unicode\"", "MariaDB Unicode"}) {
        writeProgramFile("Setting.ini", setting(driver, ScratchDatabase::instance().server().port));
        Database mine;
        std::string error;
        EXPECT_TRUE(Connect(mine, *util, password, &error)) << driver << ": " << error;
    }
}

TEST_F(ConnectTest, AFailedStartSaysWhy) {
    if (ScratchDatabase::instance().server().port.empty()) GTEST_SKIP() << "the test server has no TCP port";
    const std::string port = ScratchDatabase::instance().server().port;
    struct Case {
        std::string setting;
        std::string password;
        const char* reason;
    };
    // Each case breaks one thing: an unknown driver, a wrong password, port 1 where nothing
    // listens, or a file without a [Database] section. The error must contain the matching reason.
    for (const Case& c : {Case{setting("No Such Driver", port), password, "driver named in Setting.ini"},
                          Case{setting("MariaDB Unicode", port), "wrong-password", "refused the login"},
                          Case{setting("MariaDB Unicode", "1"), password, "server does not answer"},
                          Case{"[Software]\r\nX=1\r\n", password, "no [Database] section"}}) {
        writeProgramFile("Setting.ini", c.setting);
        Database mine;
        std::string error;
        EXPECT_FALSE(Connect(mine, *util, c.password, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // Once the file itself is gone, the reason given is that it is missing.
    std::filesystem::remove(home / "Setting.ini");
    Database mine;
    std::string error;
    EXPECT_FALSE(Connect(mine, *util, password, &error));
    EXPECT_NE(error.find("Setting.ini is missing"), std::string::npos) << error;
}

TEST_F(ConnectTest, OpensWithTheSettingsOfTheProgramFolder) {
    Database mine;
    std::string error;
    ASSERT_TRUE(Connect(mine, *util, ScratchDatabase::instance().server().password, &error)) << error;
    // The session must land in the scratch database, checked by asking the server which database
    // it uses.
    EXPECT_EQ(mine.query("SELECT DATABASE() AS d").firstText("d"), ScratchDatabase::instance().name());
}

TEST_F(ConnectTest, WithoutTheDatabaseSectionOrPasswordTheOpenFailsAndNothingThrows) {
    Database mine;
    std::string error;
    EXPECT_FALSE(Connect(mine, *util, "wrong-password", &error));
    EXPECT_FALSE(error.empty());
    writeProgramFile("Setting.ini", "[Software]\r\nX=1\r\n");
    // Both failures here come back as a false return with a message, not as an exception.
    EXPECT_FALSE(Connect(mine, *util, ScratchDatabase::instance().server().password, &error));
    EXPECT_FALSE(mine.isOpen());
    // After a failed Connect the Database stays closed, and a statement throws DatabaseError
    // instead of running.
    EXPECT_THROW(mine.query("SELECT 1"), DatabaseError);
}

} // namespace
} // namespace qovrel::test
