/*
 * Implements the link-test helpers. A CA and server certificate are made once per process by
 * scripts/make-certs. A fixture writes four accounts and starts a search server on loopback with
 * those certificates, then provides started and logged-in peers and a search-and-link step. A raw
 * TLS client decodes frames itself. Every wait runs the Qt event loop up to a bound instead of
 * sleeping, so signals and socket data are delivered while a test waits.
 */
#include "support.h"

#include <QDeadlineTimer>

#include "searchd/accounts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>

namespace p2ptest {

const Certs& certs() {
    // The static directory keeps the generated files for the whole process, and the lambda below
    // runs only on the first call.
    static QTemporaryDir dir;
    static Certs c = [] {
        Certs r;
        r.dir = dir.path();
        QProcess p;
        p.start(QStringLiteral(QOVREL_SOURCE_DIR) + QLatin1Char('/') + QStringLiteral("scripts/make-certs"), {dir.path()});
        // A script that fails or runs past 60 s stops the whole run through qFatal.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("make-certs failed: %s", p.readAllStandardError().constData());
        r.ca = dir.filePath("ca.pem");
        r.cert = dir.filePath("server.pem");
        r.key = dir.filePath("server.key");
        return r;
    }();
    return c;
}

void LinkTest::SetUp() {
    ASSERT_TRUE(tmp_.isValid());
    accounts_ = tmp_.filePath("accounts");
    // Each password is the name plus "-secret", the same rule peer() and RawClient::login follow.
    for (const char* name : {"alice", "bob", "carol", "dave"}) {
        QString err;
        ASSERT_TRUE(searchd::AccountStore::setPassword(accounts_, name, QString(name) + "-secret", 1000, &err))
            << err.toStdString();
    }
    startServer();
}

void LinkTest::TearDown() { server_.reset(); }

void LinkTest::startServer(const std::function<void(searchd::ServerConfig&)>& tweak) {
    // The old server goes first, so a restart never has two servers at once.
    server_.reset();
    searchd::ServerConfig cfg;
    cfg.address = QHostAddress::LocalHost;
    // Port 0 lets the system pick a free port, which peer() reads back through server_->port().
    cfg.port = 0;
    cfg.accountsPath = accounts_;
    QFile cert(certs().cert), key(certs().key);
    EXPECT_TRUE(cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    cfg.cert = QSslCertificate(cert.readAll(), QSsl::Pem);
    cfg.key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
    // A high limit of failed logins, so tests that fail logins on purpose do not reach it.
    cfg.maxLoginFailures = 50;
    cfg.log = [this](const QString& line) { serverLog_ << line; };
    // The tweak runs last and can override any field set above.
    if (tweak) tweak(cfg);
    server_ = std::make_unique<searchd::SearchServer>(cfg);
    QString err;
    ASSERT_TRUE(server_->listen(&err)) << err.toStdString();
}

p2p::Settings LinkTest::peerSettings() const {
    p2p::Settings s;
    s.caCertificates = QSslCertificate::fromPath(certs().ca);
    s.listenAddress = "127.0.0.1";
    s.operationTimeoutMs = 5000;
    s.directTimeoutMs = 3000;
    return s;
}

std::unique_ptr<devP2P> LinkTest::peer(const QString& user, const QString& peerName,
                                       const std::function<void(p2p::Settings&)>& tweak, bool login,
                                       const QString& password) {
    auto p = std::make_unique<devP2P>();
    p2p::Settings s = peerSettings();
    if (tweak) tweak(s);
    p->setSettings(s);
    p->UserName(user);
    // An empty password stands for the fixture's own.
    p->Password(password.isEmpty() ? user + "-secret" : password);
    p->PeerName(peerName);
    p->SearchHost("127.0.0.1");
    p->SearchPort(server_->port());
    p->Option(1);
    p->TcpPort(0);
    // The spy exists before Start, so a LoginDone emitted during Start is still counted.
    QSignalSpy logged(p.get(), &devP2P::LoginDone);
    EXPECT_EQ(p->Start(3), 0) << p->LastError().toStdString();
    if (login) {
        EXPECT_TRUE(waitCount(logged));
        EXPECT_EQ(logged.value(0).value(0).toInt(), 0) << p->LastError().toStdString();
    }
    return p;
}

void LinkTest::link(devP2P& a, devP2P& b) {
    QSignalSpy la(&a, &devP2P::LinkDone), lb(&b, &devP2P::LinkDone), found(&a, &devP2P::SearchDone);
    ASSERT_EQ(a.Search("1"), 0);
    ASSERT_TRUE(waitCount(found));
    // Fields of the first SearchDone: [1] is the found peer's name, which is passed to Link, and
    // [3] is the error code, which must be 0.
    ASSERT_EQ(found[0][3].toInt(), 0);
    ASSERT_EQ(a.Link(found[0][1].toString()), 0);
    ASSERT_TRUE(waitCount(la));
    ASSERT_TRUE(waitCount(lb));
    ASSERT_EQ(la[0][2].toInt(), 0) << a.LastError().toStdString();
    ASSERT_EQ(lb[0][2].toInt(), 0) << b.LastError().toStdString();
    ASSERT_GE(a.State(), p2p::StateLinked);
    ASSERT_GE(b.State(), p2p::StateLinked);
}

bool RawClient::open(quint16 port) {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setCaCertificates(QSslCertificate::fromPath(certs().ca));
    s_.setSslConfiguration(c);
    QSignalSpy enc(&s_, &QSslSocket::encrypted);
    s_.connectToHostEncrypted("127.0.0.1", port);
    // A refused connection ends before its handshake does.
    if (!waitFor([&] { return enc.count() > 0 || s_.state() == QAbstractSocket::UnconnectedState; }) || enc.isEmpty())
        return false;
    // After the handshake, the server's first frame must be Hello.
    auto h = next();
    return h && p2p::Msg(h->type) == p2p::Msg::Hello;
}

bool RawClient::openUnverified(const QString& host, quint16 port, const QString& from) {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    s_.setSslConfiguration(c);
    QObject::connect(&s_, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), &s_,
                     [this] { s_.ignoreSslErrors(); });
    QSignalSpy enc(&s_, &QSslSocket::encrypted);
    if (!from.isEmpty()) s_.bind(QHostAddress(from), 0);  // another loopback address
    s_.connectToHostEncrypted(host, port);
    if (!waitFor([&] { return enc.count() > 0 || s_.state() == QAbstractSocket::UnconnectedState; }) || enc.isEmpty())
        return false;
    auto h = next();
    return h && p2p::Msg(h->type) == p2p::Msg::Hello;
}

bool RawClient::login(const QString& user) {
    hello();
    // The password follows the fixture's rule, and port 0 is sent.
    send(p2p::encodeJson(p2p::Msg::Login, {{"user", user}, {"password", user + "-secret"}, {"port", 0}}));
    const auto ok = next();
    return ok && p2p::Msg(ok->type) == p2p::Msg::LoginOk;
}

bool waitFor(const std::function<bool()>& pred, int ms) {
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        // Each pass waits at most 20 ms for events, so the deadline is checked at least that
        // often.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void RawClient::hello(int version) {
    send(p2p::encodeJson(p2p::Msg::Hello, {{"proto", p2p::kProtocolName}, {"version", version}}));
}

std::optional<p2p::Frame> RawClient::next(int ms) {
    p2p::Frame f;
    for (;;) {
        // Everything already received is fed first, so a frame that is already buffered comes back
        // without waiting.
        dec_.feed(s_.readAll());
        if (dec_.next(f) == p2p::FrameDecoder::Result::Frame) return f;
        if (s_.state() != QAbstractSocket::ConnectedState) return std::nullopt;
        QSignalSpy more(&s_, &QSslSocket::readyRead);
        // ms bounds each wait for data, not the whole call.
        if (!more.wait(ms)) return std::nullopt;
    }
}

bool RawClient::waitClosed(int ms) {
    if (s_.state() == QAbstractSocket::UnconnectedState) return true;
    QSignalSpy gone(&s_, &QSslSocket::disconnected);
    // The state check also catches a disconnect that happened between the first check and making
    // the spy.
    return gone.wait(ms) || s_.state() == QAbstractSocket::UnconnectedState;
}

}  // namespace p2ptest

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The certificates are made here, before any test, so their creation counts against no test's
    // waits.
    p2ptest::certs();
    return RUN_ALL_TESTS();
}
