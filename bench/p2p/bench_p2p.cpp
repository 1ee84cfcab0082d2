// Texts per second and round-trip time over loopback: a direct link, a relayed link and,
// as the yardstick, a plain TLS echo with the same framing. Everything runs on one thread
// in this process, as the terminal does.
//   bench_p2p [--texts N] [--rounds N] [--size BYTES]
#include "p2p/devp2p.h"
#include "p2p/frame.h"
#include "p2p/framedsocket.h"
#include "p2p/selfcert.h"
#include "p2p/tlslistener.h"
#include "searchd/accounts.h"
#include "searchd/server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace p2p;

namespace {

// Results of one run: throughput, plus median and mean round-trip time in microseconds. The times
// stay 0 when no round trip completed.
struct Figures {
    double textsPerSecond = 0;
    double rttMedianUs = 0, rttMeanUs = 0;
};

// Runs the event loop until done() or the time limit; false on timeout.
bool spin(const std::function<bool()>& done, int limitMs = 60000) {
    QElapsedTimer t;
    t.start();
    // Each pass waits up to 50 ms for events, so done() is checked after every batch and a timeout
    // can be noticed up to about 50 ms late.
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

struct Params {
    // Defaults: 50000 texts for throughput, 3000 round trips, 100-character texts, best of 3 runs;
    // main can override each.
    int texts = 50000, rounds = 3000, size = 100, repeat = 3;
};

// A sender and an echoing receiver behind two functions, so that every transport is
// measured by the same code.
struct Transport {
    std::function<void(const QString&)> send;       // one text from A to B
    std::function<void(std::function<void(const QString&)>)> onA;  // texts B sends back to A
    std::function<void(std::function<void(const QString&)>)> onB;  // texts arriving at B
    std::function<void(const QString&)> reply;      // one text from B to A
};

Figures measure(Transport& t, const Params& p) {
    Figures f;
    // Every text is p.size copies of 'x', 100 characters with the defaults.
    const QString text(p.size, 'x');
    // Throughput: A sends every text at once; B counts.
    int received = 0;
    t.onB([&](const QString&) { ++received; });
    QElapsedTimer clock;
    clock.start();
    // All texts are queued before the event loop runs, because everything shares one thread; B
    // counts them only while spin processes events. E.g. 50000 texts in 0.4 s give 125000 per
    // second.
    for (int i = 0; i < p.texts; ++i) t.send(text);
    if (!spin([&] { return received >= p.texts; })) std::fprintf(stderr, "throughput run timed out\n");
    f.textsPerSecond = p.texts / (clock.nsecsElapsed() / 1e9);

    // Round trip: one text out, B answers, the next goes when the answer is back.
    t.onB([&](const QString& s) { t.reply(s); });
    std::vector<double> rtts;
    rtts.reserve(p.rounds);
    bool back = false;
    t.onA([&](const QString&) { back = true; });
    // Only one text is in flight at a time: back is cleared, the clock restarted, and the next
    // send waits for the echo. A 10 s timeout ends the loop but keeps the rounds already measured.
    for (int i = 0; i < p.rounds; ++i) {
        back = false;
        clock.restart();
        t.send(text);
        if (!spin([&] { return back; }, 10000)) {
            std::fprintf(stderr, "round trip timed out\n");
            break;
        }
        rtts.push_back(clock.nsecsElapsed() / 1e3);
    }
    if (!rtts.empty()) {
        // For an even count this is the upper middle, e.g. index 1500 of 3000 samples.
        std::sort(rtts.begin(), rtts.end());
        f.rttMedianUs = rtts[rtts.size() / 2];
        double sum = 0;
        for (double r : rtts) sum += r;
        f.rttMeanUs = sum / rtts.size();
    }
    return f;
}

// ---- plain TLS echo ------------------------------------------------------------------------

Figures plainTls(const Identity& id, const Params& p) {
    // Both ends skip peer verification; the client is instead given the identity's fingerprint
    // through pinned.
    QSslConfiguration sc = QSslConfiguration::defaultConfiguration();
    sc.setLocalCertificate(id.cert);
    sc.setPrivateKey(id.key);
    sc.setPeerVerifyMode(QSslSocket::VerifyNone);
    sc.setProtocol(QSsl::TlsV1_2OrLater);
    TlsListener listener(sc);
    // Port 0 lets the system choose, and serverPort() passes the chosen port to the client.
    listener.listen(QHostAddress::LocalHost, 0);
    FramedSocket* serverSide = nullptr;
    // The server-side socket exists only after the accept, so the spin below waits for it as well
    // as for the client's handshake.
    QObject::connect(&listener, &TlsListener::accepted, [&](QSslSocket* s) {
        serverSide = new FramedSocket(s, kDefaultMaxFrame, 600000);
    });
    auto* cs = new QSslSocket;
    QSslConfiguration cc = QSslConfiguration::defaultConfiguration();
    cc.setPeerVerifyMode(QSslSocket::VerifyNone);
    cc.setProtocol(QSsl::TlsV1_2OrLater);
    cs->setSslConfiguration(cc);
    auto* clientSock = new FramedSocket(cs, kDefaultMaxFrame, 600000);
    FramedSocket& client = *clientSock;
    client.pinned = id.fingerprint;
    bool encrypted = false;
    QObject::connect(&client, &FramedSocket::encrypted, [&] { encrypted = true; });
    cs->connectToHostEncrypted("127.0.0.1", listener.serverPort());
    spin([&] { return encrypted && serverSide; });

    std::function<void(const QString&)> atA, atB;
    // splitBinary separates the number that encodeBinary put in from the payload. The number is
    // dropped and the payload is decoded as UTF-8 for the current handler.
    QObject::connect(&client, &FramedSocket::frameReceived, [&](quint8, const QByteArray& b) {
        quint32 c;
        QByteArray rest;
        splitBinary(b, c, rest);
        atA(QString::fromUtf8(rest));
    });
    QObject::connect(serverSide, &FramedSocket::frameReceived, [&](quint8, const QByteArray& b) {
        quint32 c;
        QByteArray rest;
        splitBinary(b, c, rest);
        atB(QString::fromUtf8(rest));
    });
    // atA and atB are filled through onA and onB, which measure() calls before any text is sent.
    Transport t;
    t.send = [&](const QString& s) { client.send(encodeBinary(Msg::Text, 1, s.toUtf8())); };
    t.reply = [&](const QString& s) { serverSide->send(encodeBinary(Msg::Text, 1, s.toUtf8())); };
    t.onA = [&](auto fn) { atA = fn; };
    t.onB = [&](auto fn) { atB = fn; };
    const Figures f = measure(t, p);
    serverSide->close(ErrNone, "done", false);
    client.close(ErrNone, "done", false);
    return f;
}

// ---- the link ------------------------------------------------------------------------------

Figures overLink(searchd::SearchServer& server, const QByteArray& pin, bool relay, const Params& p) {
    Settings s;
    s.serverFingerprint = pin;
    s.listenAddress = "127.0.0.1";
    // forceRelay selects the relayed link; otherwise a direct TCP link is expected, as checked
    // below.
    s.forceRelay = relay;
    s.maxTextBytes = 1 << 20;
    devP2P a, b;
    int loggedIn = 0;
    // Two peers, alice and bob, each point at the other and at the search server. Their passwords
    // match the ones main stores in the accounts file.
    for (auto [peer, me, other] : {std::tuple{&a, "alice", "bob"}, std::tuple{&b, "bob", "alice"}}) {
        peer->setSettings(s);
        peer->UserName(me);
        peer->Password(QString(me) + "-pw");
        peer->PeerName(other);
        peer->SearchHost("127.0.0.1");
        peer->SearchPort(server.port());
        QObject::connect(peer, &devP2P::LoginDone, [&](int e) {
            if (e == 0) ++loggedIn;
        });
        peer->Start(3);
    }
    // Both logins must succeed before the link is requested.
    spin([&] { return loggedIn == 2; });
    int linked = 0;
    // Both ends report LinkDone, so linked reaches 2 only when each side has succeeded.
    QObject::connect(&a, &devP2P::LinkDone, [&](const QString&, int, int e) { linked += e == 0; });
    QObject::connect(&b, &devP2P::LinkDone, [&](const QString&, int, int e) { linked += e == 0; });
    a.Link("bob");
    if (!spin([&] { return linked == 2; }, 20000)) std::fprintf(stderr, "link failed: %s\n", qPrintable(a.LastError()));
    // A link of the wrong type is only reported; the run still goes on and is measured.
    if (a.LinkType() != (relay ? LinkTcpRelayed : LinkTcp)) std::fprintf(stderr, "unexpected link type %d\n", a.LinkType());

    std::function<void(const QString&)> atA, atB;
    QObject::connect(&a, &devP2P::TextReceived, [&](int, const QString& s) { atA(s); });
    QObject::connect(&b, &devP2P::TextReceived, [&](int, const QString& s) { atB(s); });
    Transport t;
    t.send = [&](const QString& s) { a.SendText(1, s, true); };
    t.reply = [&](const QString& s) { b.SendText(1, s, true); };
    t.onA = [&](auto fn) { atA = fn; };
    t.onB = [&](auto fn) { atB = fn; };
    const Figures f = measure(t, p);
    a.Stop();
    b.Stop();
    // Processes events for about 100 ms after Stop, so the shutdown runs before a and b go out of
    // scope.
    spin([] { return false; }, 100);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Params p;
    const QStringList args = app.arguments();
    // Options come in name/value pairs. An unknown name skips its value, a trailing name without a
    // value is ignored, and repeat is at least 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--texts") p.texts = args[i + 1].toInt();
        else if (args[i] == "--rounds") p.rounds = args[i + 1].toInt();
        else if (args[i] == "--size") p.size = args[i + 1].toInt();
        else if (args[i] == "--repeat") p.repeat = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir dir;
    const QString accounts = dir.filePath("accounts");
    // Each peer gets an account with password name + "-pw", the one overLink logs in with.
    for (const char* n : {"alice", "bob"})
        searchd::AccountStore::setPassword(accounts, n, QString(n) + "-pw", 1000, nullptr);
    const Identity id = makeSelfSigned("localhost", 1);
    searchd::ServerConfig cfg;
    cfg.address = QHostAddress::LocalHost;
    // Port 0 lets the system pick, and overLink reads the chosen port through server.port().
    cfg.port = 0;
    cfg.accountsPath = accounts;
    cfg.cert = id.cert;
    cfg.key = id.key;
    // The server's log lines are discarded.
    cfg.log = [](const QString&) {};
    searchd::SearchServer server(cfg);
    QString err;
    if (!server.listen(&err)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(err));
        return 1;
    }

    std::printf("loopback, one thread; %d texts of %d bytes for throughput, %d round trips; best of %d runs\n",
                p.texts, p.size, p.rounds, p.repeat);
    // The transports take turns, so that a slow moment of the machine hits all of them.
    Figures plain, direct, relayed;
    // Throughput keeps its highest value. Both RTT figures come from the run with the lowest
    // median, where 0 means no value yet.
    auto keepBest = [](Figures& best, const Figures& f) {
        best.textsPerSecond = std::max(best.textsPerSecond, f.textsPerSecond);
        if (best.rttMedianUs == 0 || f.rttMedianUs < best.rttMedianUs) {
            best.rttMedianUs = f.rttMedianUs;
            best.rttMeanUs = f.rttMeanUs;
        }
    };
    // A warm-up run is thrown away; then the order rotates, so that no transport always
    // runs first after another one's buffers were freed.
    plainTls(id, Params{5000, 100, p.size, 1});
    // (r + k) % 3 rotates the starting transport: round 0 runs plain, direct, relayed; round 1
    // runs direct, relayed, plain; round 2 runs relayed, plain, direct.
    for (int r = 0; r < p.repeat; ++r) {
        for (int k = 0; k < 3; ++k) {
            switch ((r + k) % 3) {
            case 0: keepBest(plain, plainTls(id, p)); break;
            case 1: keepBest(direct, overLink(server, id.fingerprint, false, p)); break;
            case 2: keepBest(relayed, overLink(server, id.fingerprint, true, p)); break;
            }
        }
    }
    std::printf("%-16s %12s %8s %14s %14s\n", "transport", "texts/s", "ratio", "rtt median us", "rtt mean us");
    // ratio is throughput relative to plain TLS, so the plain row prints 1.00.
    for (auto [name, f] : {std::pair{"plain TLS echo", plain}, std::pair{"direct link", direct}, std::pair{"relayed link", relayed}})
        std::printf("%-16s %12.0f %8.2f %14.1f %14.1f\n", name, f.textsPerSecond, f.textsPerSecond / plain.textsPerSecond,
                    f.rttMedianUs, f.rttMeanUs);
    return 0;
}
