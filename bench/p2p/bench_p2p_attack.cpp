// The search server as its own process, under attack on loopback: connections that never
// log in (slowloris), a logged-in client flooding searches, a client that asks for big
// answers and never reads. Meanwhile a good pair logs in and links. Prints the server's
// peak RSS, the good pair's login and link times, and what the server logged. Also the time
// a login takes for a known user with a wrong password and for an unknown user.
//   bench_p2p_attack [--slow N] [--seconds S] [--frame BYTES] [--server PATH]
// Each attack lasts S seconds (default 1000 connections, 15 s). The slow connections hold a
// partial frame of BYTES (default 16 KiB, the limit before login); --server runs another
// build of the server, e.g. an older one, for comparison.
#include "p2p/devp2p.h"
#include "p2p/frame.h"
#include "p2p/selfcert.h"
#include "searchd/accounts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <vector>

using namespace p2p;

namespace {

bool spin(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void spinFor(int ms) { spin([] { return false; }, ms); }

qint64 statusKiB(qint64 pid, const char* field) {
    QFile f(QString("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Samples the server's resident size while the event loop runs.
struct RssWatch {
    qint64 pid, peakKiB = 0;
    QTimer t;
    explicit RssWatch(qint64 p) : pid(p) {
        t.callOnTimeout([this] { peakKiB = std::max(peakKiB, statusKiB(pid, "VmRSS:")); });
        t.start(50);
    }
    void reset() { peakKiB = statusKiB(pid, "VmRSS:"); }
};

// A raw TLS client of the server, from a chosen loopback address.
struct Raw {
    QSslSocket s;
    FrameDecoder dec{1u << 24};
    bool encrypted = false, closed = false;
    int answers = 0, refused = 0;
    Raw(const QString& from, quint16 port) {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        s.setSslConfiguration(c);
        QObject::connect(&s, &QSslSocket::encrypted, [this] { encrypted = true; });
        QObject::connect(&s, &QSslSocket::disconnected, [this] { closed = true; });
        QObject::connect(&s, &QSslSocket::errorOccurred, [this] { closed = true; });
        if (!from.isEmpty()) s.bind(QHostAddress(from), 0);
        s.connectToHostEncrypted("127.0.0.1", port);
    }
    void send(const QByteArray& b) { s.write(b); }
    void hello() { send(encodeJson(Msg::Hello, {{"proto", kProtocolName}, {"version", kProtocolVersion}})); }
    void login(const QString& user, const QString& password) {
        send(encodeJson(Msg::Login, {{"user", user}, {"password", password}, {"port", 0}}));
    }
    // Reads what has arrived; counts search answers and those refused (code 29).
    std::optional<Frame> poll() {
        dec.feed(s.readAll());
        Frame f;
        if (dec.next(f) != FrameDecoder::Result::Frame) return std::nullopt;
        if (Msg(f.type) == Msg::SearchResult) {
            ++answers;
            if (parseJson(f.body).value_or(QJsonObject{}).value("code").toInt() == ErrServer) ++refused;
        }
        return f;
    }
    std::optional<Frame> wait(Msg type, int ms) {
        std::optional<Frame> got;
        spin([&] {
            while (auto f = poll())
                if (Msg(f->type) == type) return (got = f), true;
            return closed;
        }, ms);
        return got;
    }
};

struct Pair {
    double loginMs = -1, linkMs = -1, searchMs = -1;
};

// A good pair from 127.0.0.1: both log in, alice searches bob and links.
Pair goodPair(quint16 port, const QByteArray& pin) {
    Pair r;
    Settings s;
    s.serverFingerprint = pin;
    s.listenAddress = "127.0.0.1";
    s.operationTimeoutMs = 30000;
    devP2P a, b;
    int loggedIn = 0, linked = 0, found = 0;
    QElapsedTimer t;
    t.start();
    for (auto [peer, me, other] : {std::tuple{&a, "alice", "bob"}, std::tuple{&b, "bob", "alice"}}) {
        peer->setSettings(s);
        peer->UserName(me);
        peer->Password(QString(me) + "-pw");
        peer->PeerName(other);
        peer->SearchHost("127.0.0.1");
        peer->SearchPort(port);
        QObject::connect(peer, &devP2P::LoginDone, [&](int e) { loggedIn += e == 0; });
        QObject::connect(peer, &devP2P::LinkDone, [&](const QString&, int, int e) { linked += e == 0; });
        peer->Start(3);
    }
    QObject::connect(&a, &devP2P::SearchDone, [&](const QString&, const QString&, const QString&, int e) { found += e == 0; });
    if (!spin([&] { return loggedIn == 2; }, 30000)) return r;
    r.loginMs = t.nsecsElapsed() / 1e6;
    t.restart();
    a.Search("1");
    if (spin([&] { return found == 1; }, 30000)) r.searchMs = t.nsecsElapsed() / 1e6;
    t.restart();
    a.Link("bob");
    if (spin([&] { return linked == 2; }, 30000)) r.linkMs = t.nsecsElapsed() / 1e6;
    a.Stop();
    b.Stop();
    spinFor(100);
    return r;
}

void printPair(const char* when, const Pair& p, qint64 peakKiB) {
    std::printf("%-34s %10.0f %10.0f %10.0f %14.1f\n", when, p.loginMs, p.searchMs, p.linkMs, peakKiB / 1024.0);
}


// ---- the attackers (child processes) --------------------------------------------------------

// Connections that never log in, from 16 addresses: each holds the largest partial frame the
// server accepts before login and trickles one byte a second; cut, it comes back.
void slowloris(quint16 port, int slow, int seconds, int frame) {
    std::list<std::unique_ptr<Raw>> conns;
    int made = 0, cut = 0;
    bool running = true;
    std::function<void(int)> open = [&](int k) {
        if (!running) return;
        ++made;
        auto* c = conns.emplace_back(std::make_unique<Raw>(QString("127.0.0.%1").arg(2 + k % 16), port)).get();
        QObject::connect(&c->s, &QSslSocket::encrypted, [c, frame] {
            c->hello();
            QByteArray head(4, '\0');
            qToBigEndian(quint32(frame), head.data());
            c->send(head + char(Msg::Login) + QByteArray(frame - 400, ' '));
        });
        QObject::connect(&c->s, &QSslSocket::disconnected, [&, k] {
            ++cut;
            QTimer::singleShot(500, [&, k] { open(k); });
        });
    };
    for (int k = 0; k < slow; ++k) open(k);
    QTimer trickle;
    trickle.callOnTimeout([&] {
        for (auto& c : conns)
            if (c->encrypted && !c->closed) c->send(" ");
    });
    trickle.start(1000);
    int peakOpen = 0;
    QTimer count;
    count.callOnTimeout([&] {
        int n = 0;
        for (auto& c : conns) n += c->encrypted && !c->closed;
        peakOpen = std::max(peakOpen, n);
    });
    count.start(200);
    spinFor(seconds * 1000);
    running = false;
    std::printf("  %d connections made, at most %d open at once, %d cut by the server\n", made, peakOpen, cut);
}

// A logged-in client sends searches as fast as its connection takes them and reads the answers.
void flood(quint16 port, int seconds) {
    Raw carol({}, port);
    spin([&] { return carol.encrypted; }, 10000);
    carol.hello();
    carol.login("carol", "carol-pw");
    carol.wait(Msg::LoginOk, 10000);
    const QByteArray search = encodeJson(Msg::Search, {{"peer", "nobody"}, {"custom", "1"}});
    qint64 sent = 0;
    QTimer pump;
    pump.callOnTimeout([&] {
        while (carol.s.bytesToWrite() + carol.s.encryptedBytesToWrite() < 256 * 1024 && !carol.closed) {
            QByteArray burst;
            for (int i = 0; i < 256; ++i) burst += search;
            carol.send(burst);
            sent += 256;
        }
        while (carol.poll()) {
        }
    });
    pump.start(0);
    spinFor(seconds * 1000);
    std::printf("  %lld searches sent, %d answered, %d of them refused (29)\n", sent, carol.answers, carol.refused);
}

// A logged-in client asks for 1 MB answers and reads nothing.
void noRead(quint16 port, int seconds) {
    Raw dave({}, port);
    spin([&] { return dave.encrypted; }, 10000);
    dave.hello();
    dave.login("dave", "dave-pw");
    dave.wait(Msg::LoginOk, 10000);
    dave.s.setReadBufferSize(4096);
    const QByteArray search = encodeJson(Msg::Search, {{"peer", "nobody"}, {"custom", QString(1000000, 'd')}});
    QElapsedTimer t;
    t.start();
    QTimer pump;
    pump.callOnTimeout([&] {
        if (!dave.closed && dave.s.bytesToWrite() + dave.s.encryptedBytesToWrite() < 4 * 1024 * 1024) dave.send(search);
    });
    pump.start(5);
    spin([&] { return dave.closed; }, seconds * 1000);
    if (dave.closed) std::printf("  the client was dropped after %.2f s\n", t.nsecsElapsed() / 1e9);
    else std::printf("  the client was not dropped within %d s\n", seconds);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int slow = 1000, seconds = 15, frame = 16384;
    QString serverBin = QOVREL_SEARCHD_BIN;
    quint16 attackPort = 0;
    QString attackKind;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--slow") slow = args[i + 1].toInt();
        else if (args[i] == "--seconds") seconds = std::max(2, args[i + 1].toInt());
        else if (args[i] == "--attack") attackKind = args[i + 1];
        else if (args[i] == "--port") attackPort = quint16(args[i + 1].toUInt());
        else if (args[i] == "--frame") frame = std::max(1024, args[i + 1].toInt());
        else if (args[i] == "--server") serverBin = args[i + 1];
    }
    if (attackKind == "slowloris") return slowloris(attackPort, slow, seconds, frame), 0;
    if (attackKind == "flood") return flood(attackPort, seconds), 0;
    if (attackKind == "noread") return noRead(attackPort, seconds), 0;
    QTemporaryDir dir;
    const QString accounts = dir.filePath("accounts");
    for (const char* n : {"alice", "bob", "carol", "dave"})
        searchd::AccountStore::setPassword(accounts, n, QString(n) + "-pw", searchd::kDefaultIterations, nullptr);
    const Identity id = makeSelfSigned("localhost", 1);
    for (auto [name, pem] : {std::pair{"cert.pem", id.cert.toPem()}, std::pair{"key.pem", id.key.toPem()}}) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(pem);
    }
    quint16 port = 0;
    for (quint16 p = 38500; p < 38600 && !port; ++p) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, p)) port = p;
    }
    QProcess server;
    const QString log = dir.filePath("server.log");
    server.setStandardErrorFile(log);
    server.start(serverBin, {"--listen", QString("127.0.0.1:%1").arg(port), "--accounts", accounts, "--cert",
                                      dir.filePath("cert.pem"), "--key", dir.filePath("key.pem"),
                                      "--max-login-failures", "1000"});
    if (!server.waitForStarted() || !spin([&] { return QFileInfo(log).size() > 0; }, 10000))
        return std::fprintf(stderr, "the server did not start\n"), 1;
    const qint64 pid = server.processId();
    RssWatch rss(pid);
    auto logBytes = [&] { return QFileInfo(log).size(); };

    // ---- login time: a known user with a wrong password, an unknown user ----------------
    auto loginMs = [&](const QString& user) {
        std::vector<double> ms;
        for (int i = 0; i < 7; ++i) {
            Raw c({}, port);
            spin([&] { return c.encrypted || c.closed; }, 10000);
            c.hello();
            QElapsedTimer t;
            t.start();
            c.login(user, "not-the-password");
            if (c.wait(Msg::Error, 10000)) ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? -1.0 : ms[ms.size() / 2];
    };
    const double known = loginMs("alice"), unknown = loginMs("nobody");
    std::printf("refused login, median of 7: known user, wrong password %.1f ms; unknown user %.1f ms\n\n", known,
                unknown);

    std::printf("%-34s %10s %10s %10s %14s\n", "good pair (ms) while", "login", "search", "link", "server peak MiB");
    rss.reset();
    printPair("idle", goodPair(port, id.fingerprint), rss.peakKiB);

    // Each attack runs in a child process of its own, so that its sockets do not slow the
    // good pair's event loop here; the figures are the server's and the good pair's.
    auto attack = [&](const char* kind, const char* title) {
        rss.reset();
        const qint64 log0 = logBytes();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--attack", kind, "--port", QString::number(port), "--slow", QString::number(slow), "--seconds",
                     QString::number(seconds), "--frame", QString::number(frame)});
        child.waitForStarted();
        spinFor(seconds * 1000 / 2);
        const Pair p = goodPair(port, id.fingerprint);
        spin([&] { return child.state() == QProcess::NotRunning; }, seconds * 3000);
        printPair(title, p, rss.peakKiB);
        std::printf("%s", child.readAllStandardOutput().constData());
        std::printf("  server log during the attack: %.1f KiB\n", (logBytes() - log0) / 1024.0);
        spinFor(1500);
    };
    attack("slowloris", qPrintable(QString("slowloris, %1 conns / 16 addresses").arg(slow)));
    attack("flood", "search flood, one client");
    attack("noread", "1 MB answers never read");

    std::printf("\nserver: peak RSS over the whole run %.1f MiB (VmHWM)\n", statusKiB(pid, "VmHWM:") / 1024.0);
    server.terminate();
    server.waitForFinished(5000);
    QFile lf(log);
    lf.open(QIODevice::ReadOnly);
    const QList<QByteArray> lines = lf.readAll().split('\n');
    std::printf("server log: %lld lines; the last few:\n", qlonglong(lines.size()));
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - 8); i < lines.size(); ++i)
        if (!lines[i].isEmpty()) std::printf("  %s\n", lines[i].left(160).constData());
    return 0;
}
