// File transfer throughput over loopback: a direct link and a relayed link against, as the
// yardstick, a plain TLS copy of the same bytes from file to file in the same run. Everything
// runs on one thread in this process, as the terminal does.
//   bench_p2p_files [--sizes 1,10,100] [--repeat N]      (sizes in MiB)
#include "p2p/devp2p.h"
#include "p2p/selfcert.h"
#include "p2p/tlslistener.h"
#include "searchd/accounts.h"
#include "searchd/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace p2p;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// Each write in plainCopy reads at most this many bytes (61440) from the source. A 1 MiB file
// takes 18 reads: 17 full chunks and a last one of 4096 bytes.
constexpr qint64 kChunk = 60 * 1024;
// The pump stops adding data once plain and encrypted bytes waiting in the socket reach 4 MiB.
// This keeps memory bounded whatever the file size; at most about 4 MiB plus one chunk is queued.
constexpr qint64 kHighWater = 4 * kMiB;

// Runs the event loop until done returns true or limitMs passes, and returns false only on
// timeout. done is checked before the clock, so a condition that is already true returns at once.
// Each pass waits up to 50 ms for events, so a timeout can overshoot by about that much.
bool spin(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The same bytes over one TLS connection, read from one file and written to another, with
// the same chunk size and the same bound on what waits to be sent.
double plainCopy(const Identity& id, const QString& from, const QString& to, qint64 size) {
    QSslConfiguration sc = QSslConfiguration::defaultConfiguration();
    sc.setLocalCertificate(id.cert);
    sc.setPrivateKey(id.key);
    sc.setPeerVerifyMode(QSslSocket::VerifyNone);
    // The server side carries the self-signed identity. Port 0 lets the system pick a free port,
    // which the client reads back through serverPort.
    TlsListener listener(sc);
    listener.listen(QHostAddress::LocalHost, 0);
    QFile in(from), out(to);
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    qint64 got = 0;
    QSslSocket* server = nullptr;
    // The accepted socket is kept so it can be deleted at the end. Everything it reads goes
    // straight to the output file, and got is the count that ends the wait below.
    QObject::connect(&listener, &TlsListener::accepted, [&](QSslSocket* s) {
        server = s;
        QObject::connect(s, &QSslSocket::readyRead, [&, s] {
            const QByteArray d = s->readAll();
            out.write(d);
            got += d.size();
        });
    });
    QSslSocket client;
    QSslConfiguration cc = QSslConfiguration::defaultConfiguration();
    cc.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.setSslConfiguration(cc);
    // Fills the client's send buffer up to the high-water mark or to the end of the file,
    // whichever comes first.
    auto pump = [&] {
        while (client.bytesToWrite() + client.encryptedBytesToWrite() < kHighWater && !in.atEnd())
            client.write(in.read(kChunk));
    };
    // Each batch of encrypted bytes written refills the buffer, so the copy keeps going as TLS
    // drains it without a timer.
    QObject::connect(&client, &QSslSocket::encryptedBytesWritten, pump);
    bool ready = false;
    QObject::connect(&client, &QSslSocket::encrypted, [&] { ready = true; });
    client.connectToHostEncrypted("127.0.0.1", listener.serverPort());
    // The handshake finishes before the clock starts, so the measured time covers only the data.
    spin([&] { return ready; }, 10000);
    QElapsedTimer t;
    t.start();
    // This first call starts the flow; every later refill comes from the encryptedBytesWritten
    // signal.
    pump();
    // The wait gives up after 600 s; the elapsed time is returned either way.
    spin([&] { return got >= size; }, 600000);
    // The link's receiver makes its file durable before it reports the end; so does this.
    out.flush();
    ::fsync(out.handle());
    const double secs = t.nsecsElapsed() / 1e9;
    // abort drops the client without waiting for a clean close. The accepted socket is owned here
    // only through the pointer, hence the delete.
    client.abort();
    delete server;
    return secs;
}

// One transfer over a link that stands; seconds from SendFile to the sender's FileDone (which
// the receiver sends once the file has its name).
struct LinkPair {
    devP2P a, b;
    bool ok = false;
    // ok holds only if both peers report a linked LinkDone within 20 s and the link type matches
    // the request. A direct request must give LinkTcp and a relayed one LinkTcpRelayed.
    LinkPair(quint16 serverPort, const QByteArray& pin, bool relay, const QString& inbox) {
        Settings s;
        s.serverFingerprint = pin;
        s.listenAddress = "127.0.0.1";
        s.forceRelay = relay;
        s.fileFolder = inbox;
        // 1 GiB is enough room for the default 100 MiB size.
        s.maxFileBytes = 1024 * kMiB;
        int loggedIn = 0, linked = 0;
        for (auto [peer, me, other] : {std::tuple{&a, "alice", "bob"}, std::tuple{&b, "bob", "alice"}}) {
            peer->setSettings(s);
            peer->UserName(me);
            peer->Password(QString(me) + "-pw");
            peer->PeerName(other);
            peer->SearchHost("127.0.0.1");
            peer->SearchPort(serverPort);
            QObject::connect(peer, &devP2P::LoginDone, [&](int e) { loggedIn += e == 0; });
            QObject::connect(peer, &devP2P::LinkDone, [&](const QString&, int, int e) { linked += e == 0; });
            peer->Start(3);
        }
        // The login result is not checked here; a failed login shows up as ok being false after
        // the link wait.
        spin([&] { return loggedIn == 2; }, 20000);
        a.Link("bob");
        ok = spin([&] { return linked == 2; }, 20000) && a.LinkType() == (relay ? LinkTcpRelayed : LinkTcp);
    }
    double send(const QString& path, const QString& name) {
        // done stays -1 until FileDone arrives; 0 means success, and any other value is an error
        // code.
        int done = -1;
        // The connection is kept so it can be undone after the wait. Otherwise a later send would
        // still fire this lambda, which holds references to locals that no longer exist.
        auto c = QObject::connect(&a, &devP2P::FileDone, [&](int, int e) { done = e; });
        QElapsedTimer t;
        t.start();
        a.SendFile(1, path, name, false);
        spin([&] { return done >= 0; }, 600000);
        const double secs = t.nsecsElapsed() / 1e9;
        QObject::disconnect(c);
        if (done != 0) std::fprintf(stderr, "transfer failed: %s\n", qPrintable(devP2P::ErrorText(done)));
        return secs;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes{1, 10, 100};
    int repeat = 2;
    const QStringList args = app.arguments();
    // Arguments are read in flag/value pairs, and unknown flags are skipped. A size that is not a
    // number becomes 0 MiB, and repeat is at least 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--sizes") {
            sizes.clear();
            for (const QString& s : args[i + 1].split(',')) sizes << s.toInt();
        } else if (args[i] == "--repeat") {
            repeat = std::max(1, args[i + 1].toInt());
        }
    }
    QTemporaryDir dir;
    const QString accounts = dir.filePath("accounts");
    for (const char* n : {"alice", "bob"}) searchd::AccountStore::setPassword(accounts, n, QString(n) + "-pw", 1000, nullptr);
    const Identity id = makeSelfSigned("localhost", 1);
    searchd::ServerConfig cfg;
    cfg.address = QHostAddress::LocalHost;
    cfg.port = 0;
    cfg.accountsPath = accounts;
    cfg.cert = id.cert;
    cfg.key = id.key;
    cfg.log = [](const QString&) {};
    // The search server runs in this process on the same thread as both peers and the plain copy.
    searchd::SearchServer server(cfg);
    QString err;
    if (!server.listen(&err)) return std::fprintf(stderr, "cannot listen: %s\n", qPrintable(err)), 1;

    std::printf("loopback, one thread; file to file; best of %d runs per size and transport\n", repeat);
    std::printf("%8s %-14s %10s %10s %8s\n", "MiB", "transport", "seconds", "MiB/s", "ratio");
    const QString inbox = dir.filePath("inbox");
    QDir().mkpath(inbox);
    for (const int mib : sizes) {
        const QString src = dir.filePath(QString("src-%1").arg(mib));
        {
            QFile f(src);
            f.open(QIODevice::WriteOnly);
            // The random block is seeded with the size, so each size's file is the same on every
            // run. That one 1 MiB block is written mib times; fillRange fills 262144 words of 4
            // bytes.
            QByteArray block(int(kMiB), Qt::Uninitialized);
            QRandomGenerator gen(mib);
            gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            for (int i = 0; i < mib; ++i) f.write(block);
        }
        const qint64 size = qint64(mib) * kMiB;
        // Each figure is the minimum over the runs. If every run of a transport fails, the 1e9
        // start value is what gets printed.
        double plain = 1e9, direct = 1e9, relayed = 1e9;
        int n = 0;
        for (int r = 0; r < repeat; ++r) {
            plain = std::min(plain, plainCopy(id, src, dir.filePath("copy"), size));
            for (const bool relay : {false, true}) {
                // A fresh pair of peers is built for each transport in each repeat, so link setup
                // is never part of the timed send.
                LinkPair pair(server.port(), id.fingerprint, relay, inbox);
                if (!pair.ok) {
                    std::fprintf(stderr, "no %s link\n", relay ? "relayed" : "direct");
                    continue;
                }
                // n gives each received file its own name (f1, f2, …) within one size.
                const double s = pair.send(src, QString("f%1").arg(++n));
                (relay ? relayed : direct) = std::min(relay ? relayed : direct, s);
                pair.a.Stop();
                pair.b.Stop();
                // 100 ms of event loop lets both peers finish stopping before the next pair is
                // built.
                spin([] { return false; }, 100);
            }
            for (const QString& f : QDir(inbox).entryList(QDir::Files)) QFile::remove(QDir(inbox).filePath(f));
        }
        for (auto [name, secs] : {std::pair{"plain TLS copy", plain}, std::pair{"direct link", direct},
                                  std::pair{"relayed link", relayed}})
            std::printf("%8d %-14s %10.3f %10.1f %8.2f\n", mib, name, secs, mib / secs, plain / secs);
        QFile::remove(src);
    }
    return 0;
}
