// The whole chain on this machine: the private MariaDB with the demo data, the search server,
// qovrel --headless for demo terminal 1 and a command-line peer as the demo agent's phone.
#include "qovrel_process.h"
#include "support/test_db.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>

#include <fstream>

namespace qovrel::test {
namespace {

class EndToEndTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        useDemoInstallation();
    }
    void TearDown() override {
        for (QProcess* p : {&qovrel, &searchd}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000)) p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    static int freePort() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }
    void setPassword(const std::string& user, const std::string& password) {
        QProcess p;
        p.start(QOVREL_SEARCHD_BIN, {"--accounts", accounts(), "--set-password", QString::fromStdString(user)});
        p.write(QByteArray::fromStdString(password + "\n"));
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    QString accounts() const { return QString::fromStdString((work.path / "accounts").string()); }
    QString file(const char* name) const { return QString::fromStdString((work.path / name).string()); }

    TempDir work;
    QProcess searchd, qovrel;
};

TEST_F(EndToEndTest, PeerBuysAndGetsAcknowledgementAndReply) {
    QProcess certs;
    certs.start("bash", {QString::fromStdString(sourceFile("scripts/make-certs")), file("certs")});
    ASSERT_TRUE(certs.waitForFinished(60000));
    ASSERT_EQ(certs.exitCode(), 0) << certs.readAllStandardError().toStdString();
    setPassword("Ymwhwd_Gwrz", "terminal-pw-1");
    setPassword("Tarsim", "peer-pw-2");
    std::ofstream(work.path / "peer.pw") << "peer-pw-2\n";

    const int port = freePort();
    searchd.setProcessChannelMode(QProcess::MergedChannels);
    searchd.start(QOVREL_SEARCHD_BIN, {"--listen", QString("127.0.0.1:%1").arg(port), "--accounts", accounts(),
                                       "--cert", file("certs/server.pem"), "--key", file("certs/server.key")});
    ASSERT_TRUE(searchd.waitForStarted(10000));

    std::ifstream in(home / "Setting.ini");
    std::string setting((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    setting += "[Software]\r\nSearchHost=127.0.0.1:" + std::to_string(port) + "\r\nSearchCA=" +
               file("certs/ca.pem").toStdString() + "\r\nLinkPassword=terminal-pw-1\r\n";
    writeProgramFile("Setting.ini", setting);

    // A reply that cannot fit the link (with the general information added) must not hold the
    // terminal's queue.
    sql("INSERT INTO job_quenue (tujuan, pesan, terminal) VALUES ('Tarsim@p2p', REPEAT('x', 65530), 1);");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", file("config"));
    env.insert("QOVREL_DB_PASSWORD", QString::fromStdString(ScratchDatabase::instance().server().password));
    qovrel.setProcessEnvironment(env);
    qovrel.setProcessChannelMode(QProcess::MergedChannels);
    qovrel.start(QOVREL_BIN, {"--home", QString::fromStdString(home.string()), "--headless", "Terminal #1@@E2E@@1@@"});
    ASSERT_TRUE(qovrel.waitForStarted(10000));

    QProcess peer;
    peer.start(QOVREL_PEER_BIN, {"--server", QString("127.0.0.1:%1").arg(port), "--ca", file("certs/ca.pem"), "--user",
                                 "Tarsim", "--password-file", file("peer.pw"), "--peer", "Ymwhwd_Gwrz", "--wait",
                                 "40", "--drain", "8", "--listen", "127.0.0.1"});
    ASSERT_TRUE(peer.waitForStarted(10000));
    // A purchase in the product form, then the same again: its reply (the first is still
    // queued) is a job for this terminal that the tick delivers over the link. Then a balance
    // inquiry, whose answer goes the same way.
    peer.write("S10000.081234567890.3333\nS10000.081234567890.3333\nSALDO 3333\n");
    peer.closeWriteChannel();
    ASSERT_TRUE(peer.waitForFinished(90000));
    const std::string received = peer.readAllStandardOutput().toStdString();
    const std::string peerErrors = peer.readAllStandardError().toStdString();
    const std::string console = qovrel.readAll().toStdString();

    EXPECT_NE(received.find("Pesan S10000.081234567890.3333 di terima"), std::string::npos)
        << received << peerErrors << console;
    EXPECT_GE(count("job_quenue", "tujuan = '081234567890' AND kode_produk <> '-' AND kode_reseller = 'DA0001'"), 1u)
        << console;
    EXPECT_GE(count("inbox", "kdrs = 'DA0001' AND pesan = 'S10000.081234567890.3333'"), 1u);
    // The reply went back over the link, was recorded and its job removed.
    EXPECT_GE(count("outbox", "tujuan = 'Tarsim@p2p' AND terminal = 1"), 1u);
    EXPECT_EQ(count("job_quenue", "terminal = 1"), 0u);
    EXPECT_EQ(count("outbox", "status = 0 AND LENGTH(pesan) = 65530"), 1u);
    const std::string reply = scalar("SELECT pesan FROM outbox WHERE tujuan = 'Tarsim@p2p' ORDER BY id DESC LIMIT 1");
    EXPECT_NE(received.find(reply.substr(0, 20)), std::string::npos) << reply << "\n" << received;
    // The balance answer (its line breaks escaped by the peer).
    EXPECT_NE(received.find("Saldo DA0001 (Agen Demo) Rp."), std::string::npos) << received << console;
    EXPECT_EQ(count("outbox", "tujuan = 'Tarsim@p2p' AND terminal = 1 AND status = 1 AND "
                              "pesan LIKE 'Saldo DA0001 (Agen Demo) Rp.%Poin: 250%'"),
              1u);
}

} // namespace
} // namespace qovrel::test
