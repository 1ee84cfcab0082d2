/*
 * Runs the command-line peer: parseOptions turns the command line into options, and Peer then
 * drives one session on the event loop. begin starts devP2P, arms the wait limit and searches; a
 * found descriptor leads to Link, and LinkDone calls onLinked. onLinked replays lines read before
 * the link, starts the optional file send and tries to drain. Standard input arrives from a
 * detached thread as queued calls. Once input has ended and any outgoing file is done, maybeDrain
 * waits the drain time before finish stops the link and leaves the event loop.
 */
#include "peer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace qovrel_peer {

using namespace p2p;

// Stops at the first bad option with *error set and returns false. --server [::1]:9000 gives port
// 9000 and host ::1. --server [::1] leaves the port as it was, since a trailing bracket means no
// port follows.
bool parseOptions(const QCommandLineParser& cl, Options& o, QString* error) {
    auto need = [&](const char* name) {
        if (cl.isSet(name) && !cl.value(name).isEmpty()) return true;
        *error = QString("--%1 is required").arg(name);
        return false;
    };
    if (!need("server") || !need("user") || !need("password-file") || !need("peer")) return false;
    QString server = cl.value("server");
    const int colon = server.lastIndexOf(':');
    if (colon > 0 && !server.endsWith(']')) {
        bool ok = false;
        o.port = server.mid(colon + 1).toInt(&ok);
        if (!ok || o.port <= 0 || o.port > 65535) return (*error = "bad port in --server"), false;
        server = server.left(colon);
    }
    if (server.startsWith('[') && server.endsWith(']')) server = server.mid(1, server.size() - 2);
    o.host = server;
    o.user = cl.value("user");
    o.peer = cl.value("peer");
    if (!validName(o.user)) return (*error = "bad --user name"), false;
    if (!validName(o.peer)) return (*error = "bad --peer name"), false;
    QFile pw(cl.value("password-file"));
    if (!pw.open(QIODevice::ReadOnly)) return (*error = "cannot read the password file: " + pw.errorString()), false;
    QByteArray line = pw.readLine();
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (line.isEmpty()) return (*error = "the password file is empty"), false;
    o.password = QString::fromUtf8(line);
    if (cl.isSet("ca")) {
        o.settings.caCertificates = QSslCertificate::fromPath(cl.value("ca"), QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (o.settings.caCertificates.isEmpty()) return (*error = "no certificate in " + cl.value("ca")), false;
    }
    if (cl.isSet("fingerprint")) {
        QString hex = cl.value("fingerprint");
        // Colons are dropped so the grouped form of a fingerprint is accepted; what decodes must
        // be exactly 32 bytes.
        hex.remove(':');
        o.settings.serverFingerprint = QByteArray::fromHex(hex.toLatin1());
        if (o.settings.serverFingerprint.size() != 32) return (*error = "--fingerprint must be a SHA-256 digest in hex"), false;
    }
    bool ok = false;
    // Seconds may be fractional: --wait 1.5 gives 1500 ms.
    o.waitMs = int(cl.value("wait").toDouble(&ok) * 1000);
    if (!ok || o.waitMs < 0) return (*error = "bad --wait"), false;
    o.drainMs = int(cl.value("drain").toDouble(&ok) * 1000);
    if (!ok || o.drainMs < 0) return (*error = "bad --drain"), false;
    o.listenPort = cl.value("port").toInt(&ok);
    if (!ok || o.listenPort < 0 || o.listenPort > 65535) return (*error = "bad --port"), false;
    o.settings.listenAddress = cl.value("listen");
    o.settings.forceRelay = cl.isSet("force-relay");
    o.settings.allowOverwrite = cl.isSet("allow-overwrite");
    if (cl.isSet("receive-dir")) {
        if (!QFileInfo(cl.value("receive-dir")).isDir()) return (*error = "--receive-dir is not a folder"), false;
        o.settings.fileFolder = cl.value("receive-dir");
    }
    if (cl.isSet("send-file")) {
        o.sendFile = cl.value("send-file");
        if (!QFileInfo(o.sendFile).isFile()) return (*error = "cannot read " + o.sendFile), false;
    }
    o.unescape = cl.isSet("unescape");
    o.verbose = cl.isSet("verbose");
    o.lineBreaks = cl.isSet("line-breaks");
    return true;
}

// Inverse of unescapeText: a backslash, CR or LF becomes two characters, so a text with line
// breaks still fills one output line.
QString escapeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

QString unescapeText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == 'r') { out += '\r'; ++i; continue; }
            if (n == 'n') { out += '\n'; ++i; continue; }
            if (n == '\\') { out += '\\'; ++i; continue; }
        }
        out += text[i];
    }
    return out;
}

QString lineBreakText(const QString& text) {
    QString out = text;
    // CR LF is joined first so it becomes one line break, not two: a CR LF b CR c gives three
    // lines.
    out.replace("\r\n", "\n");
    out.replace('\r', '\n');
    return out;
}

Peer::Peer(Options o, QObject* parent) : QObject(parent), o_(std::move(o)) {
    retry_.setSingleShot(true);
    retry_.setInterval(1000);
    connect(&retry_, &QTimer::timeout, this, &Peer::trySearch);
    waitLimit_.setSingleShot(true);
    // Fires once, after the wait time counted from begin, and reports the most recent error unless
    // a link has come up.
    connect(&waitLimit_, &QTimer::timeout, this, [this] {
        if (!linked_) finish(1, QString("no link to %1 within %2 s: %3").arg(o_.peer).arg(o_.waitMs / 1000.0).arg(p_.LastError()));
    });

    connect(&p_, &devP2P::LoginDone, this, [this](int error) {
        // Login, throttling and TLS failures end the run; any other error is retried through
        // retryLater.
        if (error == ErrLogin || error == ErrLoginThrottled || error == ErrTls)
            return finish(1, "login failed: " + p_.LastError());
        if (error) return retryLater(error);
        note("logged in as " + o_.user);
    });
    connect(&p_, &devP2P::SearchDone, this, [this](const QString&, const QString& descriptor, const QString&, int error) {
        if (linked_ || finished_) return;
        if (error == ErrPeerNotFound) return finish(1, "peer not found: " + o_.peer);
        if (error) return retryLater(error);
        note("found " + descriptor);
        // Link is asked only while State() is below StateLinking, so a repeated search result does
        // not restart a link already under way.
        if (p_.State() < StateLinking) {
            if (const int e = p_.Link(descriptor)) retryLater(e);
        }
    });
    connect(&p_, &devP2P::LinkDone, this, [this](const QString& address, int port, int error) {
        if (finished_) return;
        if (error) {
            note("link failed: " + devP2P::ErrorText(error));
            return retryLater(error);
        }
        note(QString("linked to %1 (%2) at %3 port %4")
                 .arg(o_.peer, p_.LinkType() == LinkTcpRelayed ? "TCP Relayed" : "TCP", address)
                 .arg(port));
        onLinked();
    });
    connect(&p_, &devP2P::TextReceived, this, [this](int, const QString& text) {
        // Each text becomes exactly one UTF-8 line, flushed at once so that a reader on a pipe
        // sees it without waiting for a buffer to fill.
        const QByteArray line = ((o_.lineBreaks ? lineBreakText(text) : escapeText(text)) + '\n').toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    });
    connect(&p_, &devP2P::Stopped, this, [this](int error) {
        if (finished_) return;
        // A link lost mid-receive fails. After input has ended and any send is done it is a normal
        // end, failing only if an incoming file was lost.
        if (!receiving_.isEmpty()) return finish(1, "link lost while receiving a file: " + devP2P::ErrorText(error));
        if (inputEnded_ && fileDone_) return finish(lostFile_ ? 1 : 0);
        finish(1, "link lost: " + devP2P::ErrorText(error));
    });
    connect(&p_, &devP2P::FileReceive, this, [this](int id, const QString& name, quint32 hi, quint32 lo) {
        receiving_.insert(id);
        // The size comes as two 32-bit halves: hi 1 and lo 5 give 4294967301.
        note(QString("receiving %1 (%2 bytes)").arg(name).arg((quint64(hi) << 32) | lo));
    });
    connect(&p_, &devP2P::FileDone, this, [this](int id, int error) {
        // Id 101 is the one onLinked passes to SendFile, so this branch takes the outgoing file's
        // result, once. An id in receiving_ is an incoming file even when it is 101.
        if (!receiving_.contains(id) && id == 101 && !fileDone_) {
            fileDone_ = true;
            if (error) return finish(1, "file not sent: " + devP2P::ErrorText(error));
            note("file sent");
            maybeDrain();
        } else {
            receiving_.remove(id);
            if (error) {
                // Whatever else arrives, the exit status reports the file that did not.
                lostFile_ = true;
                std::fprintf(stderr, "qovrel-peer: file not received: %s\n", devP2P::ErrorText(error).toLocal8Bit().constData());
            } else {
                note("file received");
            }
            // When the drain time has already run out, the last incoming file to finish ends the
            // run.
            if (drained_ && receiving_.isEmpty()) finish(lostFile_ ? 1 : 0);
        }
    });
}

void Peer::note(const QString& text) {
    if (o_.verbose) std::fprintf(stderr, "qovrel-peer: %s\n", text.toLocal8Bit().constData());
}

void Peer::begin() {
    p_.setSettings(o_.settings);
    p_.UserName(o_.user);
    p_.Password(o_.password);
    p_.PeerName(o_.peer);
    p_.SearchHost(o_.host);
    p_.SearchPort(o_.port);
    p_.TcpPort(o_.listenPort);
    p_.Option(1);
    if (const int e = p_.Start(3)) return finish(1, "cannot start: " + p_.LastError());
    since_.start();
    // The wait limit is at least 1 ms, so --wait 0 still arms it.
    waitLimit_.start(std::max(o_.waitMs, 1));
    trySearch();

    // Standard input is read on its own thread (it may be a file, a pipe or a terminal);
    // lines are handed to the event loop.
    std::thread([this] {
        std::string line;
        // Each line is posted as a queued call, and queued calls run in posting order, so
        // onInputEnd comes after the last onLine. A CR before the line end is cut, so CR LF input
        // gives the same texts.
        while (std::getline(std::cin, line)) {
            QString text = QString::fromStdString(line);
            if (text.endsWith('\r')) text.chop(1);
            QMetaObject::invokeMethod(this, [this, text] { onLine(text); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(this, [this] { onInputEnd(); }, Qt::QueuedConnection);
    }).detach();
}

// Does nothing once linked, finished or linking, so a retry timer that fires late cannot start a
// second search.
void Peer::trySearch() {
    if (linked_ || finished_ || p_.State() >= StateLinking) return;
    if (const int e = p_.Search("1")) retryLater(e);
}

// Gives up once the wait time since begin has passed. Otherwise it restarts the one-second retry
// timer, so a burst of errors leads to a single retry.
void Peer::retryLater(int error) {
    if (linked_ || finished_) return;
    if (since_.elapsed() >= o_.waitMs) return finish(1, "no link to " + o_.peer + ": " + devP2P::ErrorText(error));
    retry_.start();
}

void Peer::onLinked() {
    linked_ = true;
    retry_.stop();
    waitLimit_.stop();
    // queued_ is emptied before the replay, so onLine, now seeing linked_, sends each line in
    // input order instead of queueing it again. Queued texts go out before the file is offered.
    for (const QString& t : std::exchange(queued_, {})) onLine(t);
    if (!o_.sendFile.isEmpty()) {
        // Clearing fileDone_ holds back the drain until FileDone reports the send.
        fileDone_ = false;
        if (const int e = p_.SendFile(101, o_.sendFile, QFileInfo(o_.sendFile).fileName(), false))
            return finish(1, "cannot send the file: " + p_.LastError() + " (" + QString::number(e) + ")");
    }
    maybeDrain();
}

void Peer::onLine(const QString& line) {
    if (finished_) return;
    if (!linked_) {
        queued_.append(line);
        return;
    }
    const QString text = o_.unescape ? unescapeText(line) : line;
    if (const int e = p_.SendText(1, text, true)) finish(1, "cannot send: " + devP2P::ErrorText(e));
}

void Peer::onInputEnd() {
    inputEnded_ = true;
    maybeDrain();
}

void Peer::maybeDrain() {
    // Runs once, when the last of link, end of input and file send has happened; onLinked,
    // onInputEnd and FileDone's send branch each call it.
    if (!linked_ || !inputEnded_ || !fileDone_ || draining_ || finished_) return;
    draining_ = true;
    note(QString("end of input; draining for %1 s").arg(o_.drainMs / 1000.0));
    QTimer::singleShot(o_.drainMs, this, [this] {
        drained_ = true;
        if (receiving_.isEmpty()) finish(lostFile_ ? 1 : 0);  // otherwise when the incoming file is complete
    });
}

// The first call decides the exit code. Stop is asked at once, and the event loop exits 200 ms
// later with that code, which main passes on.
void Peer::finish(int code, const QString& message) {
    if (finished_) return;
    finished_ = true;
    if (!message.isEmpty()) std::fprintf(stderr, "qovrel-peer: %s\n", message.toLocal8Bit().constData());
    std::fflush(stdout);
    p_.Stop();
    // Let the goodbye reach the peer before leaving.
    QTimer::singleShot(200, qApp, [code] { QCoreApplication::exit(code); });
}

}  // namespace qovrel_peer
