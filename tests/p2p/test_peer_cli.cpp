// The command-line peer as its users run it: two processes against the server.
#include "support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace p2ptest;

namespace {
struct PeerRun {
    int code = -1;
    QString out, err;
};
}  // namespace

class PeerCliTest : public LinkTest {
protected:
    // args writes "<user>-secret" and a newline to <user>.pw in the temporary folder, then builds
    // the peer's options: the fixture server's port on loopback, the test CA, that password file,
    // a 10 s wait, a 2 s drain and loopback listening. `extra` goes last, so a test can add
    // options such as a second "--wait".
    QStringList args(const QString& user, const QString& target, const QStringList& extra = {}) {
        const QString pw = tmp_.filePath(user + ".pw");
        QFile f(pw);
        f.open(QIODevice::WriteOnly);
        f.write((user + "-secret\n").toUtf8());
        return QStringList{"--server", QString("127.0.0.1:%1").arg(server_->port()), "--ca", certs().ca,
                           "--user", user, "--password-file", pw, "--peer", target,
                           "--wait", "10", "--drain", "2", "--listen", "127.0.0.1"} + extra;
    }
    // The process is owned by procs_, so it is deleted when the fixture is torn down. Its standard
    // input is written and then closed, so the peer reads exactly `input` and then end of input.
    QProcess* launch(const QStringList& a, const QByteArray& input) {
        auto* p = new QProcess;
        procs_.emplace_back(p);
        p->start(QOVREL_PEER_BIN, a);
        p->write(input);
        p->closeWriteChannel();
        return p;
    }
    // Waits up to 20 s for a process still running and kills it after that. A killed or crashed
    // process reports code -1 through the exitStatus check. Output is read only after the process
    // has stopped, so both streams come back whole.
    PeerRun finish(QProcess* p) {
        if (p->state() != QProcess::NotRunning) {
            QSignalSpy done(p, &QProcess::finished);
            if (!done.wait(20000)) p->kill();
        }
        return {p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1,
                QString::fromUtf8(p->readAllStandardOutput()), QString::fromUtf8(p->readAllStandardError())};
    }
    std::vector<std::unique_ptr<QProcess>> procs_;
};

TEST_F(PeerCliTest, TwoPeersExchangeLinesAndAFileDirectlyAndRelayed) {
    // The same exchange runs twice: first direct, then with alice forcing the relay. Each pass has
    // its own inbox, so the second pass cannot find the first pass's file.
    for (const bool relay : {false, true}) {
        const QString inbox = tmp_.filePath(relay ? "in-relay" : "in-direct");
        QDir().mkpath(inbox);
        const QString file = tmp_.filePath("ledger.csv");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(150000, 'L'));
        f.close();
        QStringList aliceExtra{"--send-file", file};
        QStringList bobExtra{"--receive-dir", inbox};
        if (relay) aliceExtra << "--force-relay";
        // In C++ "\\r" is a backslash followed by r, so bob types a literal backslash text, not
        // control characters.
        QProcess* bob = launch(args("bob", "alice", bobExtra), "from bob\nwith \\r\\n escapes\n");
        QProcess* alice = launch(args("alice", "bob", aliceExtra),
                                 QString::fromUtf8("hello bob\nRp 5.000 ✓\n").toUtf8() + QByteArray(200, 'y') + "\n");
        const PeerRun a = finish(alice), b = finish(bob);
        EXPECT_EQ(a.code, 0) << a.err.toStdString();
        EXPECT_EQ(b.code, 0) << b.err.toStdString();
        // Bob must print alice's three lines byte for byte, including the non-ASCII check mark and
        // the 200-character line.
        EXPECT_EQ(b.out, QString::fromUtf8("hello bob\nRp 5.000 ✓\n") + QString(200, 'y') + "\n") << "relay " << relay;
        // What bob typed as "\r\n" literally is a backslash text, printed escaped.
        EXPECT_EQ(a.out, "from bob\nwith \\\\r\\\\n escapes\n") << "relay " << relay;
        QFile got(QDir(inbox).filePath("ledger.csv"));
        ASSERT_TRUE(got.open(QIODevice::ReadOnly)) << "relay " << relay;
        // Only the size is compared: 150000 bytes of 'L' written, 150000 expected in bob's inbox.
        EXPECT_EQ(got.size(), 150000);
    }
}

TEST_F(PeerCliTest, UnescapeSendsControlCharactersThatArriveEscaped) {
    QProcess* bob = launch(args("bob", "alice"), "");
    QProcess* alice = launch(args("alice", "bob", {"--unescape"}), "a\\r\\nb\\\\c\n");
    const PeerRun a = finish(alice), b = finish(bob);
    EXPECT_EQ(a.code, 0) << a.err.toStdString();
    EXPECT_EQ(b.out, "a\\r\\nb\\\\c\n");
}

TEST_F(PeerCliTest, LineBreaksPrintsReceivedLineBreaksForPeople) {
    QProcess* bob = launch(args("bob", "alice", {"--line-breaks"}), "");
    QProcess* alice = launch(args("alice", "bob", {"--unescape"}), "Yth: a\\r\\nSaldo\\rb\\nc\\\\d\n");
    const PeerRun a = finish(alice), b = finish(bob);
    EXPECT_EQ(a.code, 0) << a.err.toStdString();
    // CR LF, CR and LF each one line break; a backslash stays as it is.
    EXPECT_EQ(b.out, "Yth: a\nSaldo\nb\nc\\d\n");
}

TEST_F(PeerCliTest, FailuresExitNonZeroWithAClearMessage) {
    // args() writes "carol-secret" first; overwriting the file afterwards with "wrong" is what
    // makes carol's login fail. Reversing these two steps would make the login succeed.
    const QStringList wrongPassword = args("carol", "bob");
    QFile pw(tmp_.filePath("carol.pw"));
    pw.open(QIODevice::WriteOnly);
    pw.write("wrong\n");
    pw.close();
    struct Case {
        const char* name;
        QStringList args;
        const char* message;
    } cases[] = {
        {"wrong password", wrongPassword, "login failed"},
        {"peer not found", args("alice", "nobody"), "peer not found"},
        {"peer never online", args("alice", "dave", {"--wait", "1"}), "no link to dave"},
        {"missing option", {"--user", "alice"}, "is required"},
    };
    // The "missing option" case passes only --user. No run may echo a password file's contents to
    // standard error.
    for (const auto& c : cases) {
        const PeerRun r = finish(launch(c.args, ""));
        EXPECT_NE(r.code, 0) << c.name;
        EXPECT_TRUE(r.err.contains(c.message)) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("alice-secret"));
    }
}

TEST_F(PeerCliTest, LosingAFileBeingReceivedExitsNonZero) {
    const QString inbox = tmp_.filePath("inbox");
    QDir().mkpath(inbox);
    const QString file = tmp_.filePath("big.bin");
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    // 20 MiB (20971520 bytes) is large enough that the transfer is still running when the first
    // FileProgress arrives.
    f.write(QByteArray(20 * 1024 * 1024, 'B'));
    f.close();
    // Alice is an in-process peer from the fixture, and bob is the command-line program. The third
    // LinkDone argument must be 0 before the file is sent.
    auto alice = peer("alice", "bob");
    QSignalSpy linked(alice.get(), &devP2P::LinkDone), progress(alice.get(), &devP2P::FileProgress);
    QProcess* bob = launch(args("bob", "alice", {"--receive-dir", inbox}), "");
    ASSERT_TRUE(waitCount(linked, 1, 15000));
    ASSERT_EQ(linked[0][2].toInt(), 0);
    ASSERT_EQ(alice->SendFile(5, file, "big.bin", false), 0);
    ASSERT_TRUE(waitCount(progress));
    alice->Stop();  // mid-transfer
    const PeerRun b = finish(bob);
    // Bob must exit with exactly 1, mention "file", and leave no partial big.bin in the inbox.
    EXPECT_EQ(b.code, 1) << b.err.toStdString();
    EXPECT_TRUE(b.err.contains("file")) << b.err.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(inbox).filePath("big.bin")));
}
