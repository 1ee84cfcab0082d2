// qovrel-searchd: the search and relay server of the link.
//   qovrel-searchd --accounts FILE --set-password NAME      (password on standard input)
//   qovrel-searchd --listen HOST:PORT --accounts FILE --cert FILE --key FILE [options]
#include "accounts.h"
#include "server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Self-pipe: the signal handler only writes one byte to sigFd[1], and a socket notifier on
// sigFd[0] quits the event loop from normal context.
int sigFd[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(sigFd[1], &c, 1);
}

// Prints the message and gives exit status 2, which main returns directly.
int die(const QString& message) {
    std::fprintf(stderr, "qovrel-searchd: %s\n", message.toLocal8Bit().constData());
    return 2;
}

// The last ':' separates the port, so IPv6 needs brackets: "[::1]:9000" gives ::1 and 9000, while
// "::1" reads as host "::" and port 1. Without any ':' the port is 8002, and an empty host or "*"
// means any address. Returns false when the port is not a number up to 65535 or the host does not
// parse.
bool splitHostPort(const QString& text, QHostAddress& host, quint16& port) {
    const int colon = text.lastIndexOf(':');
    QString h = colon >= 0 ? text.left(colon) : text;
    const QString p = colon >= 0 ? text.mid(colon + 1) : QString("8002");
    if (h.startsWith('[') && h.endsWith(']')) h = h.mid(1, h.size() - 2);
    bool ok = false;
    const uint n = p.toUInt(&ok);
    if (!ok || n > 65535) return false;
    port = quint16(n);
    if (h.isEmpty() || h == "*") host = QHostAddress::Any;
    else if (h == "localhost") host = QHostAddress::LocalHost;
    else host = QHostAddress(h);
    return !host.isNull();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("qovrel-searchd");
    QCoreApplication::setApplicationVersion(QOVREL_VERSION);
    QCommandLineParser cl;
    cl.setApplicationDescription("Search and relay server of the Qovrel link.");
    cl.addHelpOption();
    cl.addVersionOption();
    cl.addOptions({
        {"accounts", "Accounts file.", "FILE"},
        {"set-password", "Add the account NAME or change its password (read from standard input).", "NAME"},
        {"iterations", "PBKDF2 iterations for --set-password.", "N", QString::number(searchd::kDefaultIterations)},
        {"listen", "Address and port to listen on.", "HOST:PORT", "0.0.0.0:8002"},
        {"cert", "Server certificate (PEM); further certificates in the file are sent as its chain.", "FILE"},
        {"key", "Server private key (PEM).", "FILE"},
        {"force-relay", "Relay every link through this server."},
        {"ping", "Seconds between keep-alive pings.", "SECONDS", "30"},
        {"idle", "Seconds of silence before a connection is dropped.", "SECONDS", "90"},
        {"max-login-failures", "Failed logins per address per minute before refusing.", "N", "5"},
        {"metrics",
         "Serve Prometheus metrics at http://HOST:PORT/metrics (a PORT alone: on 127.0.0.1). "
         "Without it nothing is served.",
         "HOST:PORT"},
    });
    cl.process(app);

    // Both modes need the accounts file path.
    if (!cl.isSet("accounts")) return die("--accounts FILE is required");
    const QString accounts = cl.value("accounts");

    // Password mode reads one line, strips trailing CR and LF, writes the account and exits
    // without starting the server. setPassword refuses an empty password.
    if (cl.isSet("set-password")) {
        std::string line;
        if (!std::getline(std::cin, line)) return die("no password on standard input");
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        bool ok = false;
        const int iterations = cl.value("iterations").toInt(&ok);
        if (!ok || iterations < 1000) return die("--iterations must be at least 1000");
        QString error;
        if (!searchd::AccountStore::setPassword(accounts, cl.value("set-password"), QString::fromStdString(line),
                                                iterations, &error))
            return die(error);
        std::fprintf(stderr, "qovrel-searchd: password of %s set\n", cl.value("set-password").toLocal8Bit().constData());
        return 0;
    }

    searchd::ServerConfig cfg;
    cfg.accountsPath = accounts;
    if (!splitHostPort(cl.value("listen"), cfg.address, cfg.port)) return die("bad --listen " + cl.value("listen"));
    if (!cl.isSet("cert") || !cl.isSet("key")) return die("--cert FILE and --key FILE are required");
    // FixedString takes the path literally. The first certificate is the server's, and the rest
    // form its chain.
    const auto certs = QSslCertificate::fromPath(cl.value("cert"), QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (certs.isEmpty()) return die("no certificate in " + cl.value("cert"));
    cfg.cert = certs.first();
    cfg.chain = certs.mid(1);
    QFile keyFile(cl.value("key"));
    if (!keyFile.open(QIODevice::ReadOnly)) return die("cannot read " + cl.value("key"));
    const QByteArray keyPem = keyFile.readAll();
    // The PEM key is tried as EC and then as RSA, and the first that loads is kept.
    for (const auto alg : {QSsl::Ec, QSsl::Rsa}) {
        cfg.key = QSslKey(keyPem, alg, QSsl::Pem);
        if (!cfg.key.isNull()) break;
    }
    if (cfg.key.isNull()) return die("no usable private key in " + cl.value("key"));
    cfg.forceRelay = cl.isSet("force-relay");
    // Values that do not parse read as 0 and are raised to the minimum. Idle is at least one
    // second longer than the ping interval: ping 30 with idle 20 gives 31000 ms.
    cfg.pingIntervalMs = std::max(1, cl.value("ping").toInt()) * 1000;
    cfg.idleTimeoutMs = std::max(cfg.pingIntervalMs / 1000 + 1, cl.value("idle").toInt()) * 1000;
    cfg.maxLoginFailures = std::max(1, cl.value("max-login-failures").toInt());
    // The file must exist at start, although AccountStore tolerates it vanishing later.
    if (!QFile::exists(accounts)) return die("accounts file not found: " + accounts);

    // The pair is made before the handlers are installed, so a signal never writes to fd -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sigFd) != 0) return die("socketpair failed");
    QSocketNotifier notifier(sigFd[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] auto n = ::read(sigFd[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // With SIGPIPE ignored, writing to a closed peer socket returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    searchd::SearchServer server(cfg);
    QString error;
    // The listener starts first, and a failure to serve metrics then ends the program with status
    // 2.
    if (!server.listen(&error)) return die("cannot listen on " + cl.value("listen") + ": " + error);
    if (cl.isSet("metrics")) {
        std::string metricsError;
        if (!server.serveMetrics(cl.value("metrics").toStdString(), &metricsError))
            return die(QString::fromStdString(metricsError));
    }
    const int rc = app.exec();
    std::fprintf(stderr, "qovrel-searchd: stopped\n");
    return rc;
}
