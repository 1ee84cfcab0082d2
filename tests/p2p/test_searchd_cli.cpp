// qovrel-searchd as operators run it: set a password from standard input, serve, stop on a signal.
#include "support.h"

#include <QProcess>
#include <QTcpServer>

#include <csignal>

using namespace p2p;
using namespace p2ptest;

namespace {
// Runs searchd in --set-password mode with the password on standard input and 1000 iterations,
// waiting up to 20 s. It returns the exit code, or -1 when the process did not exit normally, and
// stores standard error in *err.
int runSetPassword(const QString& accounts, const QString& name, const QByteArray& input, QString* err) {
    QProcess p;
    p.start(QOVREL_SEARCHD_BIN, {"--accounts", accounts, "--set-password", name, "--iterations", "1000"});
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(20000);
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Port 0 lets the OS pick a free loopback port. The probe closes when it leaves scope, so searchd
// can then bind that port.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
}  // namespace

TEST(SearchdCommandLine, SetsPasswordsServesAndStopsCleanlyOnSignals) {
    QTemporaryDir dir;
    const QString accounts = dir.filePath("accounts");
    QString err;
    ASSERT_EQ(runSetPassword(accounts, "alice", "first\n", &err), 0) << err.toStdString();
    // This call overwrites alice's first password. The login cases below show that the trailing CR
    // LF is not part of it: "second one" is accepted and "first" is refused.
    ASSERT_EQ(runSetPassword(accounts, "alice", "second one\r\n", &err), 0) << err.toStdString();
    EXPECT_NE(runSetPassword(accounts, "bob", "", &err), 0);  // no password given
    EXPECT_NE(runSetPassword(accounts, "bad name", "x\n", &err), 0);
    // Here err holds the output of the "bad name" run, which must not echo the password it was
    // given.
    EXPECT_FALSE(err.contains("x\n"));

    // Each signal gets a fresh server on a freshly probed port.
    for (const int sig : {SIGTERM, SIGINT}) {
        const quint16 port = freePort();
        QProcess server;
        server.start(QOVREL_SEARCHD_BIN, {"--listen", QString("127.0.0.1:%1").arg(port), "--accounts", accounts,
                                          "--cert", certs().cert, "--key", certs().key});
        QString log;
        // Standard error is accumulated until "listening" appears. Each wait lasts up to kWait,
        // and the test fails if no more output arrives in that time.
        while (!log.contains("listening")) {
            QSignalSpy more(&server, &QProcess::readyReadStandardError);
            ASSERT_TRUE(more.wait(kWait)) << log.toStdString();
            log += QString::fromUtf8(server.readAllStandardError());
        }
        struct Case {
            const char* password;
            int error;
        } cases[] = {{"first", ErrLogin}, {"second one", ErrNone}};
        for (const auto& c : cases) {
            devP2P p;
            Settings s;
            s.caCertificates = QSslCertificate::fromPath(certs().ca);
            s.listenAddress = "127.0.0.1";
            p.setSettings(s);
            p.UserName("alice");
            p.Password(c.password);
            p.SearchHost("localhost");  // the certificate names localhost too
            p.SearchPort(port);
            QSignalSpy login(&p, &devP2P::LoginDone);
            ASSERT_EQ(p.Start(3), 0);
            ASSERT_TRUE(waitCount(login));
            EXPECT_EQ(login[0][0].toInt(), c.error) << c.password << " " << p.LastError().toStdString();
        }
        ::kill(pid_t(server.processId()), sig);
        QSignalSpy done(&server, &QProcess::finished);
        ASSERT_TRUE(server.state() == QProcess::NotRunning || done.wait(kWait));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
        log += QString::fromUtf8(server.readAllStandardError());
        // The log must show both the accepted and the refused login, and never the password text.
        EXPECT_TRUE(log.contains("login alice from 127.0.0.1")) << log.toStdString();
        EXPECT_TRUE(log.contains("login refused for alice")) << log.toStdString();
        EXPECT_FALSE(log.contains("second one"));
    }
}
