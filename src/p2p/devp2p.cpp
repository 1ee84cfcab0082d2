#include "devp2p.h"

#include "frame.h"
#include "framedsocket.h"
#include "selfcert.h"
#include "tlslistener.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonValue>
#include <QVariant>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/crypto.h>

#include <utility>

namespace p2p {

namespace {

constexpr qint64 kLinkHighWater = 4 * 1024 * 1024;  // link output kept before local reads pause
constexpr qint64 kLocalBacklogLimit = 16 * 1024 * 1024;  // unread by a forwarding channel's local end
constexpr int kHelloTimeoutMs = 10000;
constexpr int kOfferLifetimeMs = 60000;
constexpr int kMaxIncomingFiles = 4;
constexpr int kMaxPendingDirect = 8;

QJsonObject helloObject() {
    return QJsonObject{{"proto", kProtocolName}, {"version", kProtocolVersion}, {"agent", "qovrel-p2p"}};
}

// 0 when the hello is acceptable, otherwise the error number.
int checkHello(quint8 type, const QByteArray& body) {
    if (Msg(type) != Msg::Hello) return ErrProtocol;
    const auto obj = parseJson(body);
    if (!obj || obj->value("proto").toString() != kProtocolName) return ErrProtocol;
    if (obj->value("version").toInt() != kProtocolVersion) return ErrVersion;
    return ErrNone;
}

bool sameSecret(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && !a.isEmpty() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

quint32 hi32(qint64 v) { return quint32(quint64(v) >> 32); }
quint32 lo32(qint64 v) { return quint32(quint64(v) & 0xffffffffu); }

// The name a received file is stored under: the last component of the sender's path,
// whichever separator it used; nothing that could leave the folder.
QString safeFileName(const QString& remote) {
    QString name = remote;
    const int cut = std::max({name.lastIndexOf('/'), name.lastIndexOf('\\'), name.lastIndexOf(':')});
    name = name.mid(cut + 1).trimmed();
    if (name.isEmpty() || name == "." || name == ".." || name.size() > 255) return {};
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return {};
    return name;
}

}  // namespace

class Engine : public QObject {
public:
    explicit Engine(devP2P* q) : q_(q) {
        linkTimer_.setSingleShot(true);
        connect(&linkTimer_, &QTimer::timeout, this, [this] { linkFailed(ErrTimeout, "link timed out"); });
        directTimer_.setSingleShot(true);
        connect(&directTimer_, &QTimer::timeout, this, [this] {
            if (auto d = std::exchange(direct_, nullptr)) {
                d->close(ErrTimeout, "direct link timed out", false);
                fallBackToRelay();
            }
        });
        loginTimer_.setSingleShot(true);
        connect(&loginTimer_, &QTimer::timeout, this, [this] {
            if (auto s = std::exchange(server_, nullptr)) s->close(ErrTimeout, "login timed out", false);
            loginFailed(ErrTimeout, "login timed out");
        });
        connect(&pingTimer_, &QTimer::timeout, this, [this] {
            if (link_) link_->send(encodeFrame(Msg::PingMsg, {}));
        });
        // The server's answers keep the session alive whatever ping interval the server uses.
        connect(&serverPingTimer_, &QTimer::timeout, this, [this] {
            if (server_ && loggedIn_) server_->send(encodeFrame(Msg::PingMsg, {}));
        });
    }

    ~Engine() override {
        // The owner is being destroyed: end everything without raising events.
        stopping_ = true;
        q_->blockSignals(true);
        closeAll(ErrNone);
    }

    // ---- properties -------------------------------------------------------------------
    devP2P* q_;
    Settings st_;
    QString user_, peer_, password_, searchHost_;
    int tcpPort_ = 0, wantedTcpPort_ = 0, udpPort_ = 0, searchPort_ = 8002, option_ = 1;
    int state_ = StateStopped, linkType_ = LinkNone;
    QString lastError_;

    // ---- connections -------------------------------------------------------------------
    QPointer<TlsListener> listener_;
    QPointer<FramedSocket> server_;
    bool loggedIn_ = false;
    int loginError_ = ErrNone;
    QString loginErrorText_;
    QTimer loginTimer_;

    struct Waiting {
        bool isLink;
        QString peer, custom;
    };
    QList<Waiting> waiting_;                   // sent once logged in
    QList<QPair<QString, QString>> searches_;  // sent, not yet answered

    bool linkRequested_ = false;  // LinkReq sent or waiting for login
    bool awaitingIncoming_ = false;
    QString linkPeer_;
    struct Attempt {
        QString id, peer, address;
        QByteArray secret, fingerprint;
        int port = 0;
    };
    std::optional<Attempt> attempt_;
    QPointer<FramedSocket> direct_;
    QPointer<FramedSocket> relay_;
    QString relayRole_, relayLinkId_;
    QTimer linkTimer_, directTimer_;

    struct Offer {
        QString peer;
        QByteArray secret;
        QDeadlineTimer expiry;
    };
    QHash<QString, Offer> offers_;
    QList<QPointer<FramedSocket>> incoming_;

    QPointer<FramedSocket> link_;
    QString linkId_, linkAddress_, linkedPeer_;
    int linkPort_ = 0;
    QTimer pingTimer_, serverPingTimer_;
    bool stopping_ = false;

    // ---- files ---------------------------------------------------------------------------
    struct OutFile {
        QFile* file = nullptr;
        QString path;
        qint64 size = 0, sent = 0;
        bool accepted = false, ended = false;
    };
    QHash<int, OutFile> outFiles_;
    struct InFile {
        QSaveFile* file = nullptr;
        QString path;
        qint64 size = 0, got = 0;
    };
    QHash<int, InFile> inFiles_;

    // ---- forwarding ---------------------------------------------------------------------
    QHash<int, devP2PForward*> forwards_;
    struct ForwardRt {
        QPointer<QTcpServer> server;
        bool open = false;
    };
    QHash<int, ForwardRt> forwardRt_;
    struct LocalUser {
        int forwid = 0;
        QPointer<QTcpSocket> sock;
        QString user;
    };
    QHash<quint32, LocalUser> users_;  // channels this side opened
    struct Target {
        QPointer<QTcpSocket> sock;
        QByteArray pending;
        bool connected = false;
    };
    QHash<quint32, Target> targets_;              // channels the peer opened
    QHash<int, QPair<QString, int>> peerForwards_;  // the peer's channels this side accepted
    quint32 nextChan_ = 0;

    // ---------------------------------------------------------------------------------------
    int fail(int error, const QString& detail = {}) {
        lastError_ = detail.isEmpty() ? devP2P::ErrorText(error) : devP2P::ErrorText(error) + ": " + detail;
        return error;
    }

    void setState(int s) {
        if (s == state_) return;
        state_ = s;
        emit q_->StateChange(s);
    }

    void updateState() {
        if (!listener_) return setState(StateStopped);
        if (link_) return setState(StateLinked);
        if (linkRequested_ || attempt_ || awaitingIncoming_) return setState(StateLinking);
        if (loggedIn_) return setState(StateOnline);
        if (server_) return setState(StateConnecting);
        setState(StateListening);
    }

    QSslConfiguration serverTrust() const {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setProtocol(QSsl::TlsV1_2OrLater);
        if (!st_.serverFingerprint.isEmpty()) {
            c.setPeerVerifyMode(QSslSocket::VerifyNone);  // checked against the pin once encrypted
        } else {
            c.setPeerVerifyMode(QSslSocket::VerifyPeer);
            if (!st_.caCertificates.isEmpty()) c.setCaCertificates(st_.caCertificates);
        }
        return c;
    }

    FramedSocket* makeSocket(QSslSocket* s, int timeoutMs) {
        auto* fs = new FramedSocket(s, kDefaultMaxFrame, timeoutMs, this);
        connect(fs, &FramedSocket::frameReceived, this,
                [this, fs](quint8 t, const QByteArray& b) { onFrame(fs, t, b); });
        connect(fs, &FramedSocket::closed, this, [this, fs](int e, const QString& r) { onClosed(fs, e, r); });
        return fs;
    }

    FramedSocket* connectToServer() {
        auto* s = new QSslSocket;
        s->setSslConfiguration(serverTrust());
        auto* fs = makeSocket(s, std::max(st_.operationTimeoutMs, 1000));
        fs->pinned = st_.serverFingerprint;
        connect(fs, &FramedSocket::encrypted, this, [this, fs] {
            if (!st_.serverFingerprint.isEmpty() &&
                fs->socket()->peerCertificate().digest(QCryptographicHash::Sha256) != st_.serverFingerprint) {
                fs->close(ErrTls, "search server certificate does not match the pinned fingerprint", false);
                return;
            }
            fs->send(encodeJson(Msg::Hello, helloObject()));
            onServerEncrypted(fs);
        });
        s->connectToHostEncrypted(searchHost_, quint16(searchPort_));
        return fs;
    }

    // ---- start / stop ---------------------------------------------------------------------
    int start(int /*mode*/) {
        if (listener_) return fail(ErrAlreadyStarted);
        if (!validName(user_)) return fail(ErrInvalidArgument, "user name");
        const Identity& id = listenerIdentity();
        if (id.isNull()) return fail(ErrTls, "cannot make the listener certificate");
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setProtocol(QSsl::TlsV1_2OrLater);
        c.setPeerVerifyMode(QSslSocket::VerifyNone);
        c.setLocalCertificate(id.cert);
        c.setPrivateKey(id.key);
        const QHostAddress address =
            st_.listenAddress.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(st_.listenAddress);
        if (address.isNull()) return fail(ErrListen, "bad listen address " + st_.listenAddress);
        auto* l = new TlsListener(c, this);
        if (!l->listen(address, quint16(wantedTcpPort_))) {
            const QString why = l->errorString();
            delete l;
            return fail(ErrListen, why);
        }
        connect(l, &TlsListener::accepted, this, &Engine::onIncoming);
        listener_ = l;
        tcpPort_ = l->serverPort();
        udpPort_ = 0;
        lastError_.clear();
        updateState();
        if (!searchHost_.isEmpty()) ensureServer();
        return ErrNone;
    }

    // Closes every connection; emits nothing but the ends of forwards and transfers.
    void closeAll(int error) {
        linkTimer_.stop();
        directTimer_.stop();
        loginTimer_.stop();
        pingTimer_.stop();
        serverPingTimer_.stop();
        if (auto l = std::exchange(link_, nullptr)) {
            if (error == ErrNone) l->send(encodeJson(Msg::Bye, {{"code", 0}}));
            l->close(error, "stopped", error == ErrNone);
        }
        if (auto s = std::exchange(server_, nullptr)) s->close(ErrNone, "stopped");
        if (auto d = std::exchange(direct_, nullptr)) d->close(ErrNone, "stopped", false);
        if (auto r = std::exchange(relay_, nullptr)) r->close(ErrNone, "stopped", false);
        for (auto& in : std::exchange(incoming_, {}))
            if (in) in->close(ErrNone, "stopped", false);
        loggedIn_ = false;
        linkRequested_ = false;
        awaitingIncoming_ = false;
        attempt_.reset();
        waiting_.clear();
        searches_.clear();
        offers_.clear();
        endTransfers(error == ErrNone ? ErrConnectionLost : error);
        endForwards(error);
    }

    void fullStop(int error, const QString& why = {}) {
        if (stopping_ || !listener_) return;
        stopping_ = true;
        if (error != ErrNone) fail(error, why);
        closeAll(error);
        if (auto l = std::exchange(listener_, nullptr)) {
            l->close();
            l->deleteLater();
        }
        tcpPort_ = 0;
        stopping_ = false;
        setState(StateStopped);
        emit q_->Stopped(error);
    }

    void closeConnections() {
        if (!listener_) return;
        closeAll(ErrNone);
        updateState();
    }

    // ---- login ------------------------------------------------------------------------------
    void ensureServer() {
        if (server_) return;
        loginError_ = ErrNone;
        loginErrorText_.clear();
        server_ = connectToServer();
        loginTimer_.start(std::max(st_.operationTimeoutMs, 1000));
        updateState();
    }

    void onServerEncrypted(FramedSocket* fs) {
        if (fs != server_) return;
        QJsonObject login{{"user", user_},
                          {"password", password_},
                          {"port", tcpPort_},
                          {"fingerprint", QString::fromLatin1(listenerIdentity().fingerprint.toHex())}};
        if (!st_.advertisedAddress.isEmpty()) login["address"] = st_.advertisedAddress;
        fs->send(encodeJson(Msg::Login, login));
    }

    void loginFailed(int error, const QString& why) {
        loginTimer_.stop();
        serverPingTimer_.stop();
        loggedIn_ = false;
        fail(error, why);
        const auto waiting = std::exchange(waiting_, {});
        const auto searches = std::exchange(searches_, {});
        const bool hadLink = std::exchange(linkRequested_, false);
        updateState();
        QPointer<Engine> self(this);
        emit q_->LoginDone(error);
        for (const auto& w : waiting) {
            if (!self) return;
            if (!w.isLink) emit q_->SearchDone(w.peer, {}, w.custom, error);
        }
        for (const auto& s : searches) {
            if (!self) return;
            emit q_->SearchDone(s.first, {}, s.second, error);
        }
        if (self && hadLink && !attempt_ && !link_) {
            linkTimer_.stop();
            emit q_->LinkDone({}, 0, error);
        }
    }

    void onServerFrame(FramedSocket* fs, quint8 type, const QByteArray& body) {
        if (!fs->tag.toBool()) {
            if (const int e = checkHello(type, body)) return fs->close(e, "bad hello from the search server", false);
            fs->tag = true;
            return;
        }
        const auto obj = (Msg(type) == Msg::PingMsg || Msg(type) == Msg::Pong) ? QJsonObject() : parseJson(body).value_or(QJsonObject{{"bad", true}});
        if (obj.contains("bad")) return fs->close(ErrProtocol, "malformed message from the search server", false);
        switch (Msg(type)) {
        case Msg::Error:
            if (!loggedIn_) {
                loginError_ = obj.value("code").toInt(ErrServer);
                loginErrorText_ = obj.value("message").toString();
            } else {
                lastError_ = obj.value("message").toString();
            }
            return;
        case Msg::LoginOk: {
            loggedIn_ = true;
            loginTimer_.stop();
            fs->setIdleTimeout(st_.idleTimeoutMs);
            serverPingTimer_.start(std::max(st_.pingIntervalMs, 100));
            updateState();
            QPointer<Engine> self(this);
            emit q_->LoginDone(ErrNone);
            if (!self || fs != server_) return;
            for (const auto& w : std::exchange(waiting_, {})) {
                if (w.isLink) sendLinkRequest();
                else sendSearch(w.peer, w.custom);
            }
            return;
        }
        case Msg::PingMsg:
            fs->send(encodeFrame(Msg::Pong, {}));
            emit q_->Ping();
            return;
        case Msg::Pong:
            return;
        case Msg::Bye:
            return fs->close(ErrConnectionLost, "the search server ended the session (another login of this user?)", true);
        case Msg::SearchResult: {
            const QString peer = obj.value("peer").toString(), custom = obj.value("custom").toString();
            searches_.removeOne(qMakePair(peer, custom));
            const int code = obj.value("code").toInt(ErrProtocol);
            if (code) fail(code);
            emit q_->SearchDone(peer, code ? QString() : obj.value("descriptor").toString(), custom, code);
            return;
        }
        case Msg::LinkGrant:
            return onGrant(obj);
        case Msg::LinkOffer:
            return onOffer(fs, obj);
        case Msg::LinkRefuse:
            if (attempt_ && attempt_->id == obj.value("link").toString())
                linkFailed(obj.value("code").toInt(ErrLinkFailed), "refused by the peer");
            return;
        case Msg::RelayCall: {
            const QString id = obj.value("link").toString();
            auto it = offers_.find(id);
            if (it != offers_.end() && !link_ && !relay_) {
                joinRelay(id, it->secret, "b");
                awaitingIncoming_ = true;
                updateState();
            }
            return;
        }
        default:
            return fs->close(ErrProtocol, "unexpected message from the search server", false);
        }
    }

    void onServerClosed(int error, const QString& reason) {
        server_ = nullptr;
        if (!loggedIn_) {
            int code = loginError_;
            if (!code) code = (error == ErrConnectionLost) ? ErrServerUnreachable : error;
            return loginFailed(code, loginErrorText_.isEmpty() ? reason : loginErrorText_);
        }
        loggedIn_ = false;
        loginFailed(ErrConnectionLost, reason);
    }

    // ---- search -----------------------------------------------------------------------------
    int search(const QString& custom) {
        if (!listener_) return fail(ErrNotStarted);
        if (!validName(peer_)) return fail(ErrInvalidArgument, "peer name");
        if (searchHost_.isEmpty()) return fail(ErrInvalidArgument, "no search host");
        if (loggedIn_) {
            sendSearch(peer_, custom);
        } else {
            waiting_.append({false, peer_, custom});
            ensureServer();
        }
        return ErrNone;
    }

    void sendSearch(const QString& peer, const QString& custom) {
        searches_.append({peer, custom});
        server_->send(encodeJson(Msg::Search, {{"peer", peer}, {"custom", custom}}));
    }

    // ---- link as the side that asks ---------------------------------------------------------
    int linkTo(const QString& descriptor) {
        if (!listener_) return fail(ErrNotStarted);
        if (link_) return fail(ErrAlreadyLinked);
        if (linkRequested_ || attempt_) return fail(ErrLinkBusy);
        const QString name = peerNameFromDescriptor(descriptor);
        if (name.isEmpty()) return fail(ErrBadDescriptor);
        if (searchHost_.isEmpty()) return fail(ErrInvalidArgument, "no search host");
        linkRequested_ = true;
        linkPeer_ = name;
        linkTimer_.start(st_.operationTimeoutMs + st_.directTimeoutMs);
        if (loggedIn_) {
            sendLinkRequest();
        } else {
            waiting_.append({true, name, {}});
            ensureServer();
        }
        updateState();
        return ErrNone;
    }

    void sendLinkRequest() {
        if (!linkRequested_ || !server_) return;
        server_->send(encodeJson(Msg::LinkReq, {{"peer", linkPeer_}, {"relay", st_.forceRelay}}));
    }

    bool hasOfferFrom(const QString& peer) const {
        for (const auto& o : offers_)
            if (sameName(o.peer, peer) && !o.expiry.hasExpired()) return true;
        return false;
    }

    void onGrant(const QJsonObject& g) {
        if (!linkRequested_ || !sameName(g.value("peer").toString(), linkPeer_)) return;
        const int code = g.value("code").toInt(ErrProtocol);
        if (code == ErrLinkBusy && hasOfferFrom(linkPeer_)) {
            // Both sides asked at once: the peer's link is already on its way here.
            linkRequested_ = false;
            awaitingIncoming_ = true;
            return;
        }
        if (code) return linkFailed(code, {});
        linkRequested_ = false;
        Attempt a;
        a.id = g.value("link").toString();
        a.peer = linkPeer_;
        a.secret = g.value("secret").toString().toLatin1();
        a.address = g.value("address").toString();
        a.port = g.value("port").toInt();
        a.fingerprint = QByteArray::fromHex(g.value("fingerprint").toString().toLatin1());
        attempt_ = a;
        updateState();
        if (g.value("relay").toBool() || st_.forceRelay || a.port <= 0 || a.fingerprint.isEmpty())
            return joinRelay(a.id, a.secret, "a");
        startDirect();
    }

    void startDirect() {
        auto* s = new QSslSocket;
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setProtocol(QSsl::TlsV1_2OrLater);
        c.setPeerVerifyMode(QSslSocket::VerifyNone);  // the certificate is pinned below
        s->setSslConfiguration(c);
        auto* fs = makeSocket(s, st_.directTimeoutMs);
        fs->pinned = attempt_->fingerprint;
        connect(fs, &FramedSocket::encrypted, this, [this, fs] {
            if (fs != direct_ || !attempt_) return;
            if (fs->socket()->peerCertificate().digest(QCryptographicHash::Sha256) != attempt_->fingerprint) {
                direct_ = nullptr;
                fs->close(ErrTls, "peer certificate does not match", false);
                return fallBackToRelay();
            }
            fs->send(encodeJson(Msg::Hello, helloObject()));
            fs->send(encodeJson(Msg::Auth, {{"link", attempt_->id},
                                            {"secret", QString::fromLatin1(attempt_->secret)},
                                            {"user", user_}}));
        });
        direct_ = fs;
        directTimer_.start(st_.directTimeoutMs);
        s->connectToHostEncrypted(attempt_->address, quint16(attempt_->port));
    }

    void fallBackToRelay() {
        directTimer_.stop();
        if (!attempt_ || link_) return;
        joinRelay(attempt_->id, attempt_->secret, "a");
    }

    void joinRelay(const QString& id, const QByteArray& secret, const QString& role) {
        if (relay_) return;
        relayRole_ = role;
        relayLinkId_ = id;
        auto* fs = connectToServer();
        disconnect(fs, &FramedSocket::encrypted, this, nullptr);
        connect(fs, &FramedSocket::encrypted, this, [this, fs, id, secret, role] {
            if (fs != relay_) return;
            if (!st_.serverFingerprint.isEmpty() &&
                fs->socket()->peerCertificate().digest(QCryptographicHash::Sha256) != st_.serverFingerprint)
                return fs->close(ErrTls, "search server certificate does not match the pinned fingerprint", false);
            fs->send(encodeJson(Msg::Hello, helloObject()));
            fs->send(encodeJson(Msg::RelayJoin, {{"link", id}, {"secret", QString::fromLatin1(secret)}, {"role", role}}));
        });
        relay_ = fs;
    }

    void linkFailed(int error, const QString& why) {
        linkTimer_.stop();
        directTimer_.stop();
        const bool wasAsking = linkRequested_ || attempt_ || awaitingIncoming_;
        linkRequested_ = false;
        awaitingIncoming_ = false;
        attempt_.reset();
        if (auto d = std::exchange(direct_, nullptr)) d->close(error, why, false);
        if (auto r = std::exchange(relay_, nullptr)) r->close(error, why, false);
        if (!wasAsking || link_) return;
        fail(error, why);
        updateState();
        emit q_->LinkDone({}, 0, error);
    }

    // ---- link as the side that is asked -----------------------------------------------------
    void onOffer(FramedSocket* fs, const QJsonObject& o) {
        const QString id = o.value("link").toString(), from = o.value("peer").toString();
        int refuse = ErrNone;
        if (!(option_ & 1)) refuse = ErrNotAuthorized;
        else if (!peer_.isEmpty() && !sameName(from, peer_)) refuse = ErrNotAuthorized;
        else if (link_) refuse = ErrAlreadyLinked;
        if (refuse) {
            fs->send(encodeJson(Msg::LinkRefuse, {{"link", id}, {"code", refuse}}));
            return;
        }
        for (auto it = offers_.begin(); it != offers_.end();)
            it = it->expiry.hasExpired() ? offers_.erase(it) : std::next(it);
        offers_.insert(id, {from, o.value("secret").toString().toLatin1(), QDeadlineTimer(kOfferLifetimeMs)});
        for (const auto& in : QList<QPointer<FramedSocket>>(incoming_))
            if (in && in->property("auth").toJsonObject().value("link").toString() == id) return checkIncomingAuth(in);
    }

    void onIncoming(QSslSocket* s) {
        incoming_.removeAll(nullptr);
        if (link_ || incoming_.size() >= kMaxPendingDirect) {
            s->abort();
            s->deleteLater();
            return;
        }
        auto* fs = makeSocket(s, kHelloTimeoutMs);
        connect(fs, &FramedSocket::encrypted, this, [fs] { fs->send(encodeJson(Msg::Hello, helloObject())); });
        incoming_.append(fs);
    }

    void onIncomingFrame(FramedSocket* fs, quint8 type, const QByteArray& body) {
        if (!fs->tag.toBool()) {
            if (const int e = checkHello(type, body)) return fs->close(e, "bad hello", false);
            fs->tag = true;
            return;
        }
        const auto obj = parseJson(body);
        if (Msg(type) != Msg::Auth || !obj || fs->property("auth").isValid())
            return fs->close(ErrProtocol, "expected authentication", false);
        fs->setProperty("auth", *obj);
        checkIncomingAuth(fs);
    }

    // The offer for a link and the peer's connection travel different roads: an
    // authentication that names an unknown link waits (within the hello timeout) for it.
    void checkIncomingAuth(FramedSocket* fs) {
        const QJsonObject auth = fs->property("auth").toJsonObject();
        const QString id = auth.value("link").toString();
        auto it = offers_.find(id);
        if (it == offers_.end() && !link_) return;
        const bool ok = it != offers_.end() && !it->expiry.hasExpired() &&
                        sameSecret(it->secret, auth.value("secret").toString().toLatin1()) &&
                        sameName(it->peer, auth.value("user").toString()) && !link_;
        if (!ok) {
            fs->send(encodeJson(Msg::Error, {{"code", ErrNotAuthorized}, {"message", "not authorized"}}));
            return fs->close(ErrNotAuthorized, "link refused: bad credentials", true);
        }
        const QString peer = it->peer;
        offers_.erase(it);
        incoming_.removeAll(fs);
        fs->send(encodeJson(Msg::AuthOk, {{"user", user_}}));
        becomeLinked(fs, LinkTcp, addressText(fs->socket()->peerAddress()), fs->socket()->peerPort(), peer, id);
    }

    void becomeLinked(FramedSocket* fs, int type, const QString& address, int port, const QString& peer,
                      const QString& id) {
        if (fs == direct_) direct_ = nullptr;
        if (fs == relay_) relay_ = nullptr;
        linkTimer_.stop();
        directTimer_.stop();
        linkRequested_ = false;
        awaitingIncoming_ = false;
        attempt_.reset();
        if (auto d = std::exchange(direct_, nullptr)) d->close(ErrNone, "superseded", false);
        if (auto r = std::exchange(relay_, nullptr)) r->close(ErrNone, "superseded", false);
        for (auto& in : std::exchange(incoming_, {}))
            if (in) in->close(ErrNone, "superseded", false);
        offers_.clear();
        link_ = fs;
        linkType_ = type;
        linkAddress_ = address;
        linkPort_ = port;
        linkedPeer_ = peer;
        linkId_ = id;
        fs->setIdleTimeout(st_.idleTimeoutMs);
        connect(fs, &FramedSocket::drained, this, &Engine::onLinkDrained);
        pingTimer_.start(std::max(st_.pingIntervalMs, 100));
        if (server_ && loggedIn_) server_->send(encodeJson(Msg::LinkUp, {{"link", id}}));
        updateState();
        emit q_->LinkDone(address, port, ErrNone);
    }

    // ---- dispatch -----------------------------------------------------------------------------
    void onFrame(FramedSocket* fs, quint8 type, const QByteArray& body) {
        if (fs == link_) return onLinkFrame(type, body);
        if (fs == server_) return onServerFrame(fs, type, body);
        if (fs == direct_) return onSetupFrame(fs, type, body, LinkTcp);
        if (fs == relay_) return onSetupFrame(fs, type, body, LinkTcpRelayed);
        if (incoming_.contains(fs)) return onIncomingFrame(fs, type, body);
    }

    void onClosed(FramedSocket* fs, int error, const QString& reason) {
        if (qEnvironmentVariableIsSet("QOVREL_P2P_DEBUG"))
            qWarning("p2p %s: connection %s closed: %d %s", qPrintable(user_),
                     fs == link_ ? "link" : fs == server_ ? "server" : fs == direct_ ? "direct" : fs == relay_ ? "relay" : "incoming",
                     error, qPrintable(reason));
        if (fs == link_) {
            link_ = nullptr;
            return fullStop(error == ErrConnectionLost ? ErrPeerClosed : error, reason);
        }
        if (fs == server_) return onServerClosed(error, reason);
        if (fs == direct_) {
            direct_ = nullptr;
            return fallBackToRelay();
        }
        if (fs == relay_) {
            relay_ = nullptr;
            if (relayRole_ == "a" && attempt_) return linkFailed(error == ErrConnectionLost ? ErrLinkFailed : error, reason);
            if (relayRole_ == "b" && awaitingIncoming_ && !linkRequested_) {
                awaitingIncoming_ = false;
                updateState();
            }
            return;
        }
        incoming_.removeAll(fs);
    }

    // Frames on a direct or relayed connection before the link stands.
    void onSetupFrame(FramedSocket* fs, quint8 type, const QByteArray& body, int linkType) {
        if (!fs->tag.toBool()) {
            if (const int e = checkHello(type, body)) return fs->close(e, "bad hello", false);
            fs->tag = true;
            return;
        }
        const auto obj = parseJson(body);
        if (!obj) return fs->close(ErrProtocol, "malformed message", false);
        if (Msg(type) == Msg::Error) {
            lastError_ = obj->value("message").toString();
            return;  // the other end closes
        }
        if (linkType == LinkTcp && Msg(type) == Msg::AuthOk && attempt_) {
            const Attempt a = *attempt_;
            if (!sameName(obj->value("user").toString(), a.peer)) return fs->close(ErrNotAuthorized, "wrong peer", false);
            return becomeLinked(fs, LinkTcp, a.address, a.port, a.peer, a.id);
        }
        if (linkType == LinkTcpRelayed && Msg(type) == Msg::RelayReady) {
            QString peer = obj->value("peer").toString();
            if (relayRole_ == "b") {
                auto it = offers_.find(relayLinkId_);
                if (it == offers_.end() || !sameName(it->peer, peer))
                    return fs->close(ErrNotAuthorized, "relay joined an unexpected peer", false);
            } else if (!attempt_ || !sameName(attempt_->peer, peer)) {
                return fs->close(ErrNotAuthorized, "relay joined an unexpected peer", false);
            }
            return becomeLinked(fs, LinkTcpRelayed, searchHost_, searchPort_, peer, relayLinkId_);
        }
        fs->close(ErrProtocol, "unexpected message while linking", false);
    }

    // ---- the link -------------------------------------------------------------------------
    void protocolFault(int error, const QString& why) {
        if (auto l = std::exchange(link_, nullptr)) l->close(error, why, false);
        fullStop(error, why);
    }

    void onLinkFrame(quint8 type, const QByteArray& body) {
        switch (Msg(type)) {
        case Msg::Text: {
            quint32 chan = 0;
            QByteArray text;
            if (!splitBinary(body, chan, text)) return protocolFault(ErrProtocol, "short text frame");
            if (text.size() > st_.maxTextBytes) return protocolFault(ErrTextTooLong, "text over the limit");
            emit q_->TextReceived(int(chan), QString::fromUtf8(text));
            return;
        }
        case Msg::PingMsg:
            link_->send(encodeFrame(Msg::Pong, {}));
            emit q_->Ping();
            return;
        case Msg::Pong:
            return;
        case Msg::FileData:
            return onFileData(body);
        case Msg::FwdData:
            return onForwardData(body);
        default:
            break;
        }
        const auto obj = parseJson(body);
        if (!obj) return protocolFault(ErrProtocol, "malformed message on the link");
        switch (Msg(type)) {
        case Msg::Bye:
            if (auto l = std::exchange(link_, nullptr)) l->close(ErrPeerClosed, "peer closed the link", true);
            return fullStop(ErrPeerClosed, "the peer closed the link");
        case Msg::Error:
            lastError_ = obj->value("message").toString();
            return;
        case Msg::FileOffer: return onFileOffer(*obj);
        case Msg::FileAccept: return onFileAccept(*obj);
        case Msg::FileEnd: return onFileEnd(*obj);
        case Msg::FileDoneMsg: return onFileDoneMsg(*obj);
        case Msg::FwdAnnounce: return onForwardAnnounce(*obj);
        case Msg::FwdAccept: return onForwardAnswer(*obj, true);
        case Msg::FwdRefuse: return onForwardAnswer(*obj, false);
        case Msg::FwdOpen: return onForwardOpen(*obj);
        case Msg::FwdOpened: return;
        case Msg::FwdCloseMsg: return onForwardClose(*obj);
        default:
            return protocolFault(ErrProtocol, QString("unexpected message %1 on the link").arg(type));
        }
    }

    int sendText(int chanid, const QString& text) {
        if (!link_) return fail(ErrNotLinked);
        const QByteArray utf8 = text.toUtf8();
        if (utf8.size() > st_.maxTextBytes) return fail(ErrTextTooLong);
        link_->send(encodeBinary(Msg::Text, quint32(chanid), utf8));
        return ErrNone;
    }

    void onLinkDrained() {
        pumpFiles();
        for (auto it = users_.begin(); link_ && it != users_.end(); ++it)
            if (it->sock) readLocal(it.key(), it->sock, 0);
        for (auto it = targets_.begin(); link_ && it != targets_.end(); ++it)
            if (it->sock && it->connected) readLocal(it.key(), it->sock, 1);
    }

    // ---- files ----------------------------------------------------------------------------------
    int sendFile(int id, const QString& local, const QString& remote, bool overwrite) {
        if (!link_) return fail(ErrNotLinked);
        if (outFiles_.contains(id)) return fail(ErrBusy);
        const QString name = safeFileName(remote.isEmpty() ? QFileInfo(local).fileName() : remote);
        if (name.isEmpty()) return fail(ErrInvalidArgument, "remote file name");
        auto* f = new QFile(local, this);
        if (!QFileInfo(local).isFile() || !f->open(QIODevice::ReadOnly)) {
            delete f;
            return fail(ErrFileOpen, local);
        }
        OutFile o;
        o.file = f;
        o.path = local;
        o.size = f->size();
        outFiles_.insert(id, o);
        link_->send(encodeJson(Msg::FileOffer, {{"file", id}, {"name", name}, {"size", double(o.size)}, {"overwrite", overwrite}}));
        QTimer::singleShot(0, this, [this, id, local, size = o.size] {
            if (outFiles_.contains(id)) emit q_->FileSend(id, local, hi32(size), lo32(size));
        });
        return ErrNone;
    }

    void onFileAccept(const QJsonObject& o) {
        auto it = outFiles_.find(o.value("file").toInt(-1));
        if (it == outFiles_.end() || it->accepted) return protocolFault(ErrProtocol, "unexpected file acceptance");
        it->accepted = true;
        pumpFiles();
    }

    void pumpFiles() {
        QPointer<Engine> self(this);
        for (const int id : outFiles_.keys()) {
            while (self && link_ && link_->backlog() < kLinkHighWater) {
                auto it = outFiles_.find(id);
                if (it == outFiles_.end() || !it->accepted || it->ended) break;
                if (it->sent >= it->size) {
                    it->ended = true;
                    link_->send(encodeJson(Msg::FileEnd, {{"file", id}, {"code", 0}}));
                    break;
                }
                const QByteArray chunk = it->file->read(std::min<qint64>(kChunkBytes, it->size - it->sent));
                if (chunk.isEmpty()) {
                    it->ended = true;
                    link_->send(encodeJson(Msg::FileEnd, {{"file", id}, {"code", ErrFileOpen}}));
                    finishOut(id, ErrFileOpen);
                    break;
                }
                link_->send(encodeBinary(Msg::FileData, quint32(id), chunk));
                it->sent += chunk.size();
                const qint64 sent = it->sent, size = it->size;
                emit q_->FileProgress(id, hi32(sent), lo32(sent), hi32(size), lo32(size));
            }
        }
    }

    void finishOut(int id, int code) {
        auto it = outFiles_.find(id);
        if (it == outFiles_.end()) return;
        it->file->deleteLater();
        outFiles_.erase(it);
        if (code) fail(code);
        emit q_->FileDone(id, code);
    }

    void onFileDoneMsg(const QJsonObject& o) { finishOut(o.value("file").toInt(-1), o.value("code").toInt(ErrProtocol)); }

    void onFileOffer(const QJsonObject& o) {
        const int id = o.value("file").toInt(-1);
        const qint64 size = qint64(o.value("size").toDouble(-1));
        const QString name = safeFileName(o.value("name").toString());
        const bool overwrite = o.value("overwrite").toBool();
        auto refuse = [&](int code, const QString& why) {
            fail(code, why);
            link_->send(encodeJson(Msg::FileDoneMsg, {{"file", id}, {"code", code}}));
        };
        if (id < 0 || size < 0 || inFiles_.contains(id)) return protocolFault(ErrProtocol, "bad file offer");
        if (name.isEmpty()) return refuse(ErrFileRefused, "bad file name");
        if (st_.fileFolder.isEmpty()) return refuse(ErrFileRefused, "no folder for received files");
        if (inFiles_.size() >= kMaxIncomingFiles) return refuse(ErrBusy, "too many transfers");
        if (size > st_.maxFileBytes) return refuse(ErrFileTooLarge, name);
        const QString path = QDir(st_.fileFolder).filePath(name);
        const QFileInfo fi(path);
        if ((fi.exists() || fi.isSymLink()) && !(overwrite && st_.allowOverwrite && fi.isFile() && !fi.isSymLink()))
            return refuse(ErrFileExists, name);
        auto* f = new QSaveFile(path, this);
        if (!f->open(QIODevice::WriteOnly)) {
            delete f;
            return refuse(ErrFileWrite, name);
        }
        inFiles_.insert(id, {f, path, size, 0});
        link_->send(encodeJson(Msg::FileAccept, {{"file", id}}));
        emit q_->FileReceive(id, path, hi32(size), lo32(size));
    }

    void endIn(int id, int code, bool tellPeer) {
        auto it = inFiles_.find(id);
        if (it == inFiles_.end()) return;
        InFile in = *it;
        inFiles_.erase(it);
        if (code == ErrNone && !in.file->commit()) code = ErrFileWrite;
        if (code != ErrNone) in.file->cancelWriting();
        in.file->deleteLater();
        if (code) fail(code, in.path);
        if (tellPeer && link_) link_->send(encodeJson(Msg::FileDoneMsg, {{"file", id}, {"code", code}}));
        emit q_->FileDone(id, code);
    }

    void onFileData(const QByteArray& body) {
        quint32 id = 0;
        QByteArray data;
        if (!splitBinary(body, id, data)) return protocolFault(ErrProtocol, "short file frame");
        auto it = inFiles_.find(int(id));
        if (it == inFiles_.end()) return;  // a transfer this side already ended
        if (it->got + data.size() > it->size) return endIn(int(id), ErrProtocol, true);
        if (it->file->write(data) != data.size()) return endIn(int(id), ErrFileWrite, true);
        it->got += data.size();
        emit q_->FileProgress(int(id), hi32(it->got), lo32(it->got), hi32(it->size), lo32(it->size));
    }

    void onFileEnd(const QJsonObject& o) {
        const int id = o.value("file").toInt(-1);
        auto it = inFiles_.find(id);
        if (it == inFiles_.end()) return;
        int code = o.value("code").toInt(ErrProtocol);
        if (code == ErrNone && it->got != it->size) code = ErrProtocol;
        endIn(id, code, true);
    }

    void endTransfers(int error) {
        for (const int id : outFiles_.keys()) finishOut(id, error);
        for (const int id : inFiles_.keys()) endIn(id, error, false);
    }

    // ---- forwarding -----------------------------------------------------------------------------
    devP2PForward* forward(int id) {
        auto it = forwards_.find(id);
        if (it != forwards_.end()) return *it;
        auto* f = new devP2PForward(id, this);
        forwards_.insert(id, f);
        return f;
    }

    int enableForward(int id) {
        if (!link_) return fail(ErrNotLinked);
        devP2PForward* f = forwards_.value(id);
        if (!f || f->RedirectIP().isEmpty() || f->RedirectPort() <= 0 || f->RedirectPort() > 65535 ||
            f->ListenPort() < 0 || f->ListenPort() > 65535)
            return fail(ErrForwardChannel);
        const QHostAddress addr(f->ListenIP());
        if (addr.isNull()) return fail(ErrForwardListen, "bad listen address");
        if (st_.forwardListenAllowed != "any" && !addr.isLoopback())
            return fail(ErrForwardListen, "only loopback addresses may listen");
        stopForward(id, ErrNone, false);
        auto* srv = new QTcpServer(this);
        if (!srv->listen(addr, quint16(f->ListenPort()))) {
            const QString why = srv->errorString();
            delete srv;
            return fail(ErrForwardListen, why);
        }
        srv->pauseAccepting();
        f->ListenPort(srv->serverPort());
        connect(srv, &QTcpServer::newConnection, this, [this, id, srv] { onLocalUser(id, srv); });
        forwardRt_.insert(id, {srv, false});
        link_->send(encodeJson(Msg::FwdAnnounce, {{"forw", id}, {"host", f->RedirectIP()}, {"port", f->RedirectPort()}}));
        return ErrNone;
    }

    void stopForward(int id, int error, bool notify) {
        auto it = forwardRt_.find(id);
        if (it == forwardRt_.end()) return;
        if (it->server) {
            it->server->close();
            it->server->deleteLater();
        }
        forwardRt_.erase(it);
        for (auto u = users_.begin(); u != users_.end();) {
            if (u->forwid != id) {
                ++u;
                continue;
            }
            if (u->sock) {
                u->sock->disconnect(this);
                u->sock->abort();
                u->sock->deleteLater();
            }
            u = users_.erase(u);
        }
        if (notify) emit q_->ForwardClose(id, error);
    }

    void endForwards(int error) {
        for (const int id : forwardRt_.keys()) stopForward(id, error, true);
        for (auto& t : std::exchange(targets_, {}))
            if (t.sock) {
                t.sock->disconnect(this);
                t.sock->abort();
                t.sock->deleteLater();
            }
        peerForwards_.clear();
    }

    void onForwardAnswer(const QJsonObject& o, bool accepted) {
        const int id = o.value("forw").toInt(-1);
        auto it = forwardRt_.find(id);
        if (it == forwardRt_.end() || it->open) return;
        if (!accepted) return stopForward(id, o.value("code").toInt(ErrForwardNotAllowed), true);
        it->open = true;
        it->server->resumeAccepting();
        devP2PForward* f = forwards_.value(id);
        emit q_->ForwardOpen(id, f->Type(), f->ListenIP(), f->ListenPort(), f->RedirectIP(), f->RedirectPort());
    }

    void onLocalUser(int forwid, QTcpServer* srv) {
        while (QTcpSocket* s = srv->nextPendingConnection()) {
            devP2PForward* f = forwards_.value(forwid);
            if (!link_ || !f) {
                s->abort();
                s->deleteLater();
                continue;
            }
            const quint32 chan = ++nextChan_;
            s->setParent(this);
            s->setReadBufferSize(256 * 1024);
            const QString user = addressText(s->peerAddress()) + ":" + QString::number(s->peerPort());
            users_.insert(chan, {forwid, s, user});
            link_->send(encodeJson(Msg::FwdOpen, {{"forw", forwid}, {"chan", double(chan)},
                                                  {"host", f->RedirectIP()}, {"port", f->RedirectPort()}}));
            connect(s, &QTcpSocket::readyRead, this, [this, chan, s] { readLocal(chan, s, 0); });
            connect(s, &QTcpSocket::disconnected, this, [this, chan] { localEnded(chan, 0, ErrNone); });
            emit q_->UserConnected(forwid, int(chan), user);
        }
    }

    // Sends what a local socket has to the peer. owner: 0 = this side opened the channel.
    void readLocal(quint32 chan, QTcpSocket* s, quint8 owner) {
        while (link_ && link_->backlog() < kLinkHighWater && s->bytesAvailable() > 0) {
            const QByteArray data = s->read(kChunkBytes);
            if (data.isEmpty()) break;
            link_->send(encodeBinary(Msg::FwdData, chan, quint8(owner == 0 ? 0 : 1), data));
        }
    }

    // A local socket of a channel ended: tell the peer.
    void localEnded(quint32 chan, quint8 owner, int error) {
        if (owner == 0) {
            auto it = users_.find(chan);
            if (it == users_.end()) return;
            const LocalUser u = *it;
            users_.erase(it);
            if (u.sock) {
                readLocal(chan, u.sock, 0);
                u.sock->disconnect(this);
                u.sock->deleteLater();
            }
            if (link_) link_->send(encodeJson(Msg::FwdCloseMsg, {{"chan", double(chan)}, {"owner", 0}, {"code", error}}));
            emit q_->UserDisconnected(u.forwid, int(chan), u.user, error);
        } else {
            auto it = targets_.find(chan);
            if (it == targets_.end()) return;
            const Target t = *it;
            targets_.erase(it);
            if (t.sock) {
                if (t.connected) readLocal(chan, t.sock, 1);
                t.sock->disconnect(this);
                t.sock->deleteLater();
            }
            if (link_) link_->send(encodeJson(Msg::FwdCloseMsg, {{"chan", double(chan)}, {"owner", 1}, {"code", error}}));
        }
    }

    void onForwardAnnounce(const QJsonObject& o) {
        const int id = o.value("forw").toInt(-1);
        const QString host = o.value("host").toString();
        const int port = o.value("port").toInt();
        bool allowed = false;
        for (const QString& t : st_.forwardTargets) {
            const int colon = t.lastIndexOf(':');
            if (colon > 0 && sameName(t.left(colon), host) && t.mid(colon + 1).toInt() == port) allowed = true;
        }
        if (!allowed) {
            fail(ErrForwardNotAllowed, host + ":" + QString::number(port));
            link_->send(encodeJson(Msg::FwdRefuse, {{"forw", id}, {"code", ErrForwardNotAllowed}}));
            return;
        }
        peerForwards_.insert(id, {host, port});
        link_->send(encodeJson(Msg::FwdAccept, {{"forw", id}}));
    }

    void onForwardOpen(const QJsonObject& o) {
        const int id = o.value("forw").toInt(-1);
        const quint32 chan = quint32(o.value("chan").toDouble());
        const QString host = o.value("host").toString();
        const int port = o.value("port").toInt();
        auto allowed = peerForwards_.find(id);
        if (targets_.contains(chan)) return protocolFault(ErrProtocol, "channel opened twice");
        if (allowed == peerForwards_.end() || !sameName(allowed->first, host) || allowed->second != port) {
            link_->send(encodeJson(Msg::FwdCloseMsg, {{"chan", double(chan)}, {"owner", 1}, {"code", ErrForwardNotAllowed}}));
            return;
        }
        auto* s = new QTcpSocket(this);
        s->setReadBufferSize(256 * 1024);
        targets_.insert(chan, {s, {}, false});
        connect(s, &QTcpSocket::connected, this, [this, chan, s] {
            auto it = targets_.find(chan);
            if (it == targets_.end()) return;
            it->connected = true;
            s->write(std::exchange(it->pending, {}));
            if (link_) link_->send(encodeJson(Msg::FwdOpened, {{"chan", double(chan)}}));
            readLocal(chan, s, 1);
        });
        connect(s, &QTcpSocket::readyRead, this, [this, chan, s] { readLocal(chan, s, 1); });
        connect(s, &QTcpSocket::disconnected, this, [this, chan] { localEnded(chan, 1, ErrNone); });
        connect(s, &QTcpSocket::errorOccurred, this, [this, chan, s](QAbstractSocket::SocketError e) {
            auto it = targets_.find(chan);
            if (it == targets_.end()) return;
            if (!it->connected) return localEnded(chan, 1, ErrForwardConnect);
            if (e != QAbstractSocket::RemoteHostClosedError || s->state() == QAbstractSocket::UnconnectedState)
                localEnded(chan, 1, e == QAbstractSocket::RemoteHostClosedError ? ErrNone : ErrConnectionLost);
        });
        s->connectToHost(host, quint16(port));
    }

    void onForwardData(const QByteArray& body) {
        quint32 chan = 0;
        quint8 owner = 0;
        QByteArray data;
        if (!splitBinary(body, chan, owner, data)) return protocolFault(ErrProtocol, "short forwarding frame");
        // A local end that reads far slower than the peer sends is dropped rather than
        // buffered without limit (the link itself is shared with the texts).
        if (owner == 0) {  // the peer opened it: our target socket
            auto it = targets_.find(chan);
            if (it == targets_.end() || !it->sock) return;
            if (it->connected) it->sock->write(data);
            else it->pending.append(data);
            if (it->sock->bytesToWrite() + it->pending.size() > kLocalBacklogLimit)
                localEnded(chan, 1, ErrConnectionLost);
        } else {
            auto it = users_.find(chan);
            if (it == users_.end() || !it->sock) return;
            it->sock->write(data);
            if (it->sock->bytesToWrite() > kLocalBacklogLimit) {
                it->sock->abort();
                localEnded(chan, 0, ErrConnectionLost);
            }
        }
    }

    void onForwardClose(const QJsonObject& o) {
        const quint32 chan = quint32(o.value("chan").toDouble());
        const int owner = o.value("owner").toInt();
        const int code = o.value("code").toInt();
        if (owner == 0) {  // the peer's user left: close our target connection
            auto it = targets_.find(chan);
            if (it == targets_.end()) return;
            QPointer<QTcpSocket> s = it->sock;
            targets_.erase(it);
            if (s) {
                s->disconnect(this);
                s->disconnectFromHost();
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                if (s->state() == QAbstractSocket::UnconnectedState) s->deleteLater();
            }
        } else {  // the peer's target ended: close our user
            auto it = users_.find(chan);
            if (it == users_.end()) return;
            const LocalUser u = *it;
            users_.erase(it);
            if (u.sock) {
                u.sock->disconnect(this);
                u.sock->disconnectFromHost();
                connect(u.sock, &QTcpSocket::disconnected, u.sock, &QObject::deleteLater);
                if (u.sock->state() == QAbstractSocket::UnconnectedState) u.sock->deleteLater();
            }
            if (code) fail(code);
            emit q_->UserDisconnected(u.forwid, int(chan), u.user, code);
        }
    }
};

// ---- devP2P -------------------------------------------------------------------------------

devP2P::devP2P(QObject* parent) : QObject(parent), e_(std::make_unique<Engine>(this)) {}
devP2P::~devP2P() = default;

void devP2P::UserName(const QString& name) { e_->user_ = name.trimmed(); }
QString devP2P::UserName() const { return e_->user_; }
void devP2P::PeerName(const QString& name) { e_->peer_ = name.trimmed(); }
QString devP2P::PeerName() const { return e_->peer_; }
void devP2P::TcpPort(int port) { e_->wantedTcpPort_ = port; }
int devP2P::TcpPort() const { return e_->listener_ ? e_->tcpPort_ : e_->wantedTcpPort_; }
void devP2P::UdpPort(int port) { e_->udpPort_ = port; }
int devP2P::UdpPort() const { return e_->listener_ ? 0 : e_->udpPort_; }
void devP2P::SearchPort(int port) { e_->searchPort_ = port; }
int devP2P::SearchPort() const { return e_->searchPort_; }
void devP2P::SearchHost(const QString& host) { e_->searchHost_ = host.trimmed(); }
QString devP2P::SearchHost() const { return e_->searchHost_; }
int devP2P::State() const { return e_->state_; }
int devP2P::LinkType() const { return e_->linkType_; }
void devP2P::Password(const QString& password) { e_->password_ = password; }
void devP2P::Option(int option) { e_->option_ = option; }
int devP2P::Option() const { return e_->option_; }
QString devP2P::Version() const { return QString("qovrel-p2p 1.0 (link protocol %1)").arg(kProtocolVersion); }
void devP2P::setSettings(const Settings& s) { e_->st_ = s; }
const Settings& devP2P::settings() const { return e_->st_; }

int devP2P::Start(int mode) { return e_->start(mode); }
void devP2P::Stop() { e_->fullStop(ErrNone); }
// A refused Search or Link is also answered by its event, so that a caller driven by the
// events (retrying from the answer) never waits for an answer that will not come.
int devP2P::Search(const QString& customData) {
    const int e = e_->search(customData);
    if (e)
        QMetaObject::invokeMethod(this, [this, peer = e_->peer_, customData, e] { emit SearchDone(peer, {}, customData, e); },
                                  Qt::QueuedConnection);
    return e;
}
int devP2P::Link(const QString& descriptor) {
    const int e = e_->linkTo(descriptor);
    if (e) QMetaObject::invokeMethod(this, [this, e] { emit LinkDone({}, 0, e); }, Qt::QueuedConnection);
    return e;
}
void devP2P::Close() { e_->closeConnections(); }
int devP2P::SendText(int chanid, const QString& text, bool) { return e_->sendText(chanid, text); }
int devP2P::SendFile(int fileid, const QString& localPath, const QString& remotePath, bool overwrite) {
    return e_->sendFile(fileid, localPath, remotePath, overwrite);
}
devP2PForward* devP2P::Forward(int forwid) { return e_->forward(forwid); }
int devP2P::EnableForward(int forwid) { return e_->enableForward(forwid); }
QString devP2P::LastError() const { return e_->lastError_; }

QString devP2P::StateText(int state) {
    switch (state) {
    case StateStopped: return "Stopped";
    case StateListening: return "Listening";
    case StateConnecting: return "Connecting to the search server";
    case StateOnline: return "Online";
    case StateLinking: return "Linking";
    default: return state >= StateLinked ? "Linked" : "Unknown state";
    }
}

QString devP2P::ErrorText(int error) {
    switch (error) {
    case ErrNone: return "No error";
    case ErrNotStarted: return "Not started";
    case ErrAlreadyStarted: return "Already started";
    case ErrListen: return "Cannot listen on the TCP port";
    case ErrServerUnreachable: return "Cannot reach the search server";
    case ErrTls: return "Secure connection failed (certificate not trusted)";
    case ErrLogin: return "Wrong user name or password";
    case ErrLoginThrottled: return "Too many login attempts, try again later";
    case ErrPeerNotFound: return "Peer not found";
    case ErrPeerOffline: return "Peer is offline";
    case ErrLinkFailed: return "Link failed";
    case ErrLinkBusy: return "A link with this peer is already being made";
    case ErrNotLinked: return "Not linked";
    case ErrProtocol: return "Protocol error";
    case ErrVersion: return "Protocol version not supported";
    case ErrFrameTooLarge: return "Frame too large";
    case ErrTextTooLong: return "Text too long";
    case ErrTimeout: return "Timed out";
    case ErrConnectionLost: return "Connection lost";
    case ErrFileOpen: return "Cannot open the file";
    case ErrFileRefused: return "File refused by the peer";
    case ErrFileTooLarge: return "File too large";
    case ErrFileExists: return "File already exists";
    case ErrFileWrite: return "Cannot write the file";
    case ErrForwardChannel: return "Unknown or incomplete forwarding channel";
    case ErrForwardListen: return "Cannot listen on the forwarding port";
    case ErrForwardNotAllowed: return "Redirect target not allowed by the peer";
    case ErrForwardConnect: return "Cannot connect to the redirect target";
    case ErrBadDescriptor: return "Bad peer descriptor";
    case ErrServer: return "Search server error";
    case ErrPeerClosed: return "The peer closed the link";
    case ErrInvalidArgument: return "Invalid argument";
    case ErrAlreadyLinked: return "Already linked";
    case ErrNotAuthorized: return "Not authorized";
    case ErrBusy: return "Busy: a transfer is already running";
    default: return QString("Unknown error %1").arg(error);
    }
}

}  // namespace p2p
