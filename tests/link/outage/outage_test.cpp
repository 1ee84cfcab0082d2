// The terminal against a database server that is stopped and started again, and one started
// before its server. These stop the test server itself, so they run alone (RUN_SERIAL) and
// only where the server's folder is known (QOVREL_DB_DIR, set by scripts/test).
#include "stdio_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace qovrel::test {
namespace {

std::string serverDir() {
    const char* dir = std::getenv("QOVREL_DB_DIR");
    return dir && *dir ? dir : "";
}

void serverCommand(const std::string& script) {
    const std::string command = std::string(QOVREL_SOURCE_DIR) + "/scripts/" + script + " '" + serverDir() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The program over --link stdio, driven line by line.
class Terminal {
public:
    Terminal(const std::filesystem::path& home, const std::filesystem::path& config, const std::string& password) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
        env.insert("QOVREL_DB_PASSWORD", QString::fromStdString(password));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p_.setProcessEnvironment(env);
        p_.start(QOVREL_BIN, {"--home", QString::fromStdString(home.string()), "--headless", "--link", "stdio",
                              "Terminal #5@@Test@@1@@"});
        p_.waitForStarted(10000);
    }
    ~Terminal() {
        if (p_.state() != QProcess::NotRunning) {
            p_.kill();
            p_.waitForFinished(5000);
        }
    }
    void send(const std::string& line) { p_.write(QByteArray::fromStdString(line + "\n")); }
    // Waits until the program has sent a line holding `text`.
    bool sent(const std::string& text, int timeoutMs = 15000) {
        return waitFor([&] { return out_.find(text) != std::string::npos; }, timeoutMs);
    }
    bool waitFor(const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs) return false;
            p_.waitForReadyRead(100);
            out_ += p_.readAllStandardOutput().toStdString();
            console_ += p_.readAllStandardError().toStdString();
        }
        return true;
    }
    int finish() {
        p_.closeWriteChannel();
        p_.waitForFinished(20000);
        console_ += p_.readAllStandardError().toStdString();
        return p_.exitCode();
    }
    const std::string& console() const { return console_; }

private:
    QProcess p_;
    std::string out_, console_;
};

class OutageTest : public StdioTest {
protected:
    void SetUp() override {
        if (serverDir().empty()) GTEST_SKIP() << "QOVREL_DB_DIR is not set";
        StdioTest::SetUp();
        reseller("R5", "Agen Lima", 150000, "agen5@p2p");
        peer("agen5");
    }
    void TearDown() override {
        if (!serverDir().empty()) serverCommand("db-start"); // whatever happened, the server runs again
    }
    bool logSays(const std::string& text, Terminal& t) {
        return t.waitFor([&] { return logText("Terminal #5").find(text) != std::string::npos; }, 15000);
    }
    std::string password = ScratchDatabase::instance().server().password;
};

TEST_F(OutageTest, RequestsAfterARestartOfTheServerAreServed) {
    Terminal t(home, config.path, password);
    t.send("apa kabar satu");
    ASSERT_TRUE(t.sent("Pesan apa kabar satu di terima")) << t.console();
    serverCommand("db-stop");
    t.send("apa kabar dua"); // into the outage
    ASSERT_TRUE(logSays("Database connection lost", t)) << t.console();
    serverCommand("db-start");
    ASSERT_TRUE(logSays("Database connection back", t)) << t.console();
    t.send("apa kabar tiga");
    EXPECT_TRUE(t.sent("Pesan apa kabar tiga di terima")) << t.console();
    EXPECT_EQ(t.finish(), 0) << t.console();
    EXPECT_NE(t.console().find("Database: connection lost"), std::string::npos) << t.console();
    EXPECT_NE(t.console().find("Database: connection back"), std::string::npos) << t.console();
    const std::string log = logText("Terminal #5");
    // The request sent into the outage ended with the one fault line or, read only once the server
    // was back (which depends on timing), was served: never lost without a word.
    EXPECT_TRUE(log.find("GANGGUAN DATABASE ") != std::string::npos || t.sent("Pesan apa kabar dua di terima", 0))
        << log;
    // Between the loss and the return the timers say nothing.
    const auto lost = log.find("Database connection lost"), back = log.find("Database connection back");
    ASSERT_LT(lost, back);
    EXPECT_EQ(log.substr(lost, back - lost).find("tmCenterMode"), std::string::npos) << log;
}

TEST_F(OutageTest, ATerminalStartedBeforeItsServerServesOnceItAnswers) {
    serverCommand("db-stop");
    Terminal t(home, config.path, password);
    ASSERT_TRUE(t.waitFor([&] { return t.console().find("server does not answer") != std::string::npos; }, 15000))
        << t.console();
    serverCommand("db-start");
    ASSERT_TRUE(logSays("Database connection back", t)) << t.console();
    ASSERT_TRUE(t.waitFor([&] { return t.console().find("keywords loaded") != std::string::npos; }, 15000))
        << t.console();
    t.send("apa kabar");
    EXPECT_TRUE(t.sent("Pesan apa kabar di terima")) << t.console();
    EXPECT_EQ(t.finish(), 0) << t.console();
}

TEST_F(OutageTest, AFrozenServerFailsStatementsAndTheTerminalComesBack) {
    Terminal t(home, config.path, password);
    t.send("apa kabar satu");
    ASSERT_TRUE(t.sent("Pesan apa kabar satu di terima")) << t.console();
    const std::string pidFile = serverDir() + "/mysqld.pid";
    std::ifstream in(pidFile);
    long pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    // The server answers nothing while stopped; it goes on whatever the test's outcome.
    struct Thaw {
        long pid;
        ~Thaw() { ::kill(static_cast<pid_t>(pid), SIGCONT); }
    } thaw{pid};
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    t.send("apa kabar dua"); // its statement fails at the read timeout instead of hanging the terminal
    const bool lost = t.waitFor(
        [&] { return logText("Terminal #5").find("Database connection lost") != std::string::npos; }, 40000);
    ::kill(static_cast<pid_t>(pid), SIGCONT);
    ASSERT_TRUE(lost) << t.console();
    ASSERT_TRUE(logSays("Database connection back", t)) << t.console();
    t.send("apa kabar tiga");
    EXPECT_TRUE(t.sent("Pesan apa kabar tiga di terima", 30000)) << t.console();
    EXPECT_EQ(t.finish(), 0) << t.console();
}

} // namespace
} // namespace qovrel::test
