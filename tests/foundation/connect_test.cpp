#include "foundation/connect.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

TEST(ConnectionString, HasTheFamilysFormAndOptionalPortAndSocket) {
    DatabaseSettings s{"MariaDB Unicode", "127.0.0.1", "tarsim", "qovrel", "", ""};
    EXPECT_EQ(connectionString(s, "pw"),
              "DRIVER=MariaDB Unicode;SERVER=127.0.0.1;DATABASE=tarsim;UID=qovrel;PWD=pw;OPTION=20585");
    s.port = "33306";
    s.socket = "/tmp/x.sock";
    EXPECT_EQ(connectionString(s, "pw"),
              "DRIVER=MariaDB Unicode;SERVER=127.0.0.1;DATABASE=tarsim;UID=qovrel;PWD=pw;OPTION=20585;PORT=33306;"
              "SOCKET=/tmp/x.sock");
}

TEST(ConnectionString, TheDriverTraceIsNeverSwitchedOn) { EXPECT_EQ(kDriverOptions & 4, 0); }

TEST(ConnectionString, AValueCannotAddKeysOfItsOwn) {
    DatabaseSettings s{"MariaDB Unicode", "h", "d", "u", "", ""};
    EXPECT_EQ(connectionString(s, "a;SOCKET=/evil"),
              "DRIVER=MariaDB Unicode;SERVER=h;DATABASE=d;UID=u;PWD={a;SOCKET=/evil};OPTION=20585");
    EXPECT_EQ(connectionString(s, "b}c"), "DRIVER=MariaDB Unicode;SERVER=h;DATABASE=d;UID=u;PWD={b}}c};OPTION=20585");
}

class ConnectTest : public DbTest {};

TEST_F(ConnectTest, OpensWithTheSettingsOfTheProgramFolder) {
    Database mine;
    std::string error;
    ASSERT_TRUE(Connect(mine, *util, ScratchDatabase::instance().server().password, &error)) << error;
    EXPECT_EQ(mine.query("SELECT DATABASE() AS d").firstText("d"), ScratchDatabase::instance().name());
}

TEST_F(ConnectTest, WithoutTheDatabaseSectionOrPasswordTheOpenFailsAndNothingThrows) {
    Database mine;
    std::string error;
    EXPECT_FALSE(Connect(mine, *util, "wrong-password", &error));
    EXPECT_FALSE(error.empty());
    writeProgramFile("Setting.ini", "[Software]\r\nX=1\r\n");
    EXPECT_FALSE(Connect(mine, *util, ScratchDatabase::instance().server().password, &error));
    EXPECT_FALSE(mine.isOpen());
    EXPECT_THROW(mine.query("SELECT 1"), DatabaseError);
}

} // namespace
} // namespace qovrel::test
