// The engine's own state, its connections to the search server, login, search and the
// dispatch of every frame and every closed connection to the part that owns it.
#include "engine.h"

#include <QHostAddress>
#include <QSslConfiguration>

namespace p2p {

// Each single-shot timer ends the operation it guards when it fires. The link timer fails the
// link. The direct timer gives up the direct attempt and falls back to the relay. The login timer
// drops the server connection and reports a login failure.
Engine::Engine(devP2P* q) : q_(q) {
    clock_.start();
    linkTimer_.setSingleShot(true);
    connect(&linkTimer_, &QTimer::timeout, this, [this] { linkFailed(ErrTimeout, "link timed out"); });
    directTimer_.setSingleShot(true);
    connect(&directTimer_, &QTimer::timeout, this, [this] {
        // direct_ is cleared before close(). If the close comes back through onClosed, the socket
        // no longer matches direct_, so fallBackToRelay is not reached a second time along that
        // path.
        if (auto d = std::exchange(direct_, nullptr)) {
            d->close(ErrTimeout, "direct link timed out", false);
            fallBackToRelay();
        }
    });
    loginTimer_.setSingleShot(true);
    connect(&loginTimer_, &QTimer::timeout, this, [this] {
        // server_ is cleared first, so onClosed does not route this socket to onServerClosed.
        // loginFailed then reports ErrTimeout itself instead of the close's error.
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

Engine::~Engine() {
    // The owner is being destroyed: end everything without raising events.
    stopping_ = true;
    q_->blockSignals(true);
    closeAll(ErrNone);
}

// ---------------------------------------------------------------------------------------
int Engine::fail(int error, const QString& detail) {
    // Returns the code unchanged so callers can write "return fail(...)". For example,
    // fail(ErrListen, "x") stores ErrorText(ErrListen) + ": x", and an empty detail stores the
    // text alone.
    lastError_ = detail.isEmpty() ? devP2P::ErrorText(error) : devP2P::ErrorText(error) + ": " + detail;
    return error;
}

void Engine::setState(int s) {
    // StateChange fires only on a real change, so callers may call this freely.
    if (s == state_) return;
    state_ = s;
    emit q_->StateChange(s);
}

void Engine::updateState() {
    // The checks run in priority order and the first match wins. A live link shows Linked even
    // while logged in, and no listener means Stopped whatever else exists.
    if (!listener_) return setState(StateStopped);
    if (link_) return setState(StateLinked);
    if (linkRequested_ || attempt_ || awaitingIncoming_) return setState(StateLinking);
    if (loggedIn_) return setState(StateOnline);
    if (server_) return setState(StateConnecting);
    setState(StateListening);
}

QSslConfiguration Engine::serverTrust() const {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2OrLater);
    // With a pin, chain verification is off and the SHA-256 digest is compared in connectToServer
    // once encrypted. Without a pin, the usual peer check applies, and configured CA certificates
    // replace the defaults when any are given.
    if (!st_.serverFingerprint.isEmpty()) {
        c.setPeerVerifyMode(QSslSocket::VerifyNone);  // checked against the pin once encrypted
    } else {
        c.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!st_.caCertificates.isEmpty()) c.setCaCertificates(st_.caCertificates);
    }
    return c;
}

FramedSocket* Engine::makeSocket(QSslSocket* s, int timeoutMs) {
    auto* fs = new FramedSocket(s, kDefaultMaxFrame, timeoutMs, this);
    fs->setMaxBacklog(st_.maxLinkBacklogBytes);
    // Every frame and close is reported with the socket pointer. onFrame and onClosed compare that
    // pointer with link_, server_, direct_, relay_ and incoming_ to find the owner.
    connect(fs, &FramedSocket::frameReceived, this,
            [this, fs](quint8 t, const QByteArray& b) { onFrame(fs, t, b); });
    connect(fs, &FramedSocket::closed, this, [this, fs](int e, const QString& r) { onClosed(fs, e, r); });
    return fs;
}

FramedSocket* Engine::connectToServer() {
    auto* s = new QSslSocket;
    s->setSslConfiguration(serverTrust());
    // The timeout has a floor of 1000 ms, so a setting of 0 or 300 still gives 1000.
    auto* fs = makeSocket(s, std::max(st_.operationTimeoutMs, 1000));
    fs->pinned = st_.serverFingerprint;
    connect(fs, &FramedSocket::encrypted, this, [this, fs] {
        if (!st_.serverFingerprint.isEmpty() &&
            fs->socket()->peerCertificate().digest(QCryptographicHash::Sha256) != st_.serverFingerprint) {
            // A pin mismatch closes the socket before any Hello is sent, and onClosed then treats
            // it as a server failure.
            fs->close(ErrTls, "search server certificate does not match the pinned fingerprint", false);
            return;
        }
        // Hello goes out before Login, matching onServerFrame, which takes the peer's first frame
        // as its hello.
        fs->send(encodeJson(Msg::Hello, helloObject()));
        onServerEncrypted(fs);
    });
    s->connectToHostEncrypted(searchHost_, quint16(searchPort_));
    return fs;
}

// ---- start / stop ---------------------------------------------------------------------
int Engine::start(int /*mode*/) {
    if (listener_) return fail(ErrAlreadyStarted);
    if (!validName(user_)) return fail(ErrInvalidArgument, "user name");
    const Identity& id = listenerIdentity();
    if (id.isNull()) return fail(ErrTls, "cannot make the listener certificate");
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2OrLater);
    // The listener asks for no client certificate and presents its own identity certificate and
    // key.
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    c.setLocalCertificate(id.cert);
    c.setPrivateKey(id.key);
    const QHostAddress address =
        st_.listenAddress.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(st_.listenAddress);
    // An empty setting listens on every interface. A string that does not parse gives a null
    // address and ErrListen.
    if (address.isNull()) return fail(ErrListen, "bad listen address " + st_.listenAddress);
    auto* l = new TlsListener(c, this);
    if (!l->listen(address, quint16(wantedTcpPort_))) {
        // The error text is read before the listener is deleted.
        const QString why = l->errorString();
        delete l;
        return fail(ErrListen, why);
    }
    connect(l, &TlsListener::accepted, this, &Engine::onIncoming);
    listener_ = l;
    // tcpPort_ holds the port actually bound, and that is the port the login message advertises.
    tcpPort_ = l->serverPort();
    udpPort_ = 0;
    lastError_.clear();
    updateState();
    // Login starts on its own only when a search host is set.
    if (!searchHost_.isEmpty()) ensureServer();
    return ErrNone;
}

// Closes every connection; emits nothing but the ends of forwards and transfers.
void Engine::closeAll(int error) {
    // Timers stop first so none fires into a half-cleared state. Each pointer is taken out with
    // exchange before close(), so onClosed no longer recognises the socket; for the link this
    // keeps fullStop from being re-entered.
    linkTimer_.stop();
    directTimer_.stop();
    loginTimer_.stop();
    pingTimer_.stop();
    serverPingTimer_.stop();
    if (auto l = std::exchange(link_, nullptr)) {
        // Bye is sent only on a clean stop. On an error the link just closes with that error.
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
    // On a clean stop, unfinished transfers end with ErrConnectionLost; otherwise they end with
    // the given error.
    endTransfers(error == ErrNone ? ErrConnectionLost : error);
    endForwards(error);
}

void Engine::fullStop(int error, const QString& why) {
    // This does nothing when not started or when a stop is already running, which guards against
    // nesting through onClosed.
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

void Engine::closeConnections() {
    if (!listener_) return;
    closeAll(ErrNone);
    updateState();
}

// ---- login ------------------------------------------------------------------------------
void Engine::ensureServer() {
    if (server_) return;
    // The previous session's server error is cleared so onServerClosed reports only an error from
    // this connection.
    loginError_ = ErrNone;
    loginErrorText_.clear();
    server_ = connectToServer();
    loginTimer_.start(std::max(st_.operationTimeoutMs, 1000));
    updateState();
}

void Engine::onServerEncrypted(FramedSocket* fs) {
    // Sockets that are no longer the current server connection are ignored.
    if (fs != server_) return;
    QJsonObject login{{"user", user_},
                      {"password", password_},
                      {"port", tcpPort_},
                      {"fingerprint", QString::fromLatin1(listenerIdentity().fingerprint.toHex())}};
    if (!st_.advertisedAddress.isEmpty()) login["address"] = st_.advertisedAddress;
    fs->send(encodeJson(Msg::Login, login));
}

void Engine::loginFailed(int error, const QString& why) {
    loginTimer_.stop();
    serverPingTimer_.stop();
    loggedIn_ = false;
    fail(error, why);
    // The pending lists are detached before any event fires, so a handler that searches again
    // fills fresh lists.
    const auto waiting = std::exchange(waiting_, {});
    const auto searches = std::exchange(searches_, {});
    const bool hadLink = std::exchange(linkRequested_, false);
    updateState();
    // A handler may destroy the engine, so self is checked after each emit and the reporting stops
    // once it is gone.
    QPointer<Engine> self(this);
    emit q_->LoginDone(error);
    for (const auto& w : waiting) {
        if (!self) return;
        // Queued link requests are not reported here. A requested link is reported once below, via
        // LinkDone, when no attempt or link took its place.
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

void Engine::onServerFrame(FramedSocket* fs, quint8 type, const QByteArray& body) {
    // tag records that the server's hello was accepted. Until then the only frame allowed is a
    // hello that passes checkHello.
    if (!fs->tag.toBool()) {
        if (const int e = checkHello(type, body)) return fs->close(e, "bad hello from the search server", false);
        fs->tag = true;
        return;
    }
    const auto decoded = decodeMessage(type, body);
    if (!decoded) return fs->close(ErrProtocol, "malformed message from the search server", false);
    const QJsonObject& obj = *decoded;
    switch (Msg(type)) {
    case Msg::Error:
        // Before login, the error is kept and reported by onServerClosed when the connection ends.
        // After login it only updates lastError_.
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
        // The LoginDone handler may destroy the engine or replace the server connection, so queued
        // requests are sent only if this socket is still server_. They go out in the order they
        // were queued.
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
        // The matching pending entry is removed. A result without a code counts as ErrProtocol,
        // and the descriptor is passed on only when the code is 0.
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
        // Only a refusal for the current attempt's id is acted on; refusals for other ids are
        // dropped.
        if (attempt_ && attempt_->id == obj.value("link").toString())
            linkFailed(obj.value("code").toInt(ErrLinkFailed), "refused by the peer");
        return;
    case Msg::RelayCall: {
        const QString id = obj.value("link").toString();
        auto it = offers_.find(id);
        // A relay call is taken only for a known offer and only while there is neither a link nor
        // a relay. This side joins as role "b", and awaitingIncoming_ makes updateState report
        // Linking.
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

void Engine::onServerClosed(int error, const QString& reason) {
    server_ = nullptr;
    if (!loggedIn_) {
        // An Error message received before login decides the code. Otherwise a plain connection
        // loss becomes ErrServerUnreachable, using the close reason as the text.
        int code = loginError_;
        if (!code) code = (error == ErrConnectionLost) ? ErrServerUnreachable : error;
        return loginFailed(code, loginErrorText_.isEmpty() ? reason : loginErrorText_);
    }
    loggedIn_ = false;
    // Losing the server after login is reported as ErrConnectionLost.
    loginFailed(ErrConnectionLost, reason);
}

// ---- search -----------------------------------------------------------------------------
int Engine::search(const QString& custom) {
    if (!listener_) return fail(ErrNotStarted);
    if (!validName(peer_)) return fail(ErrInvalidArgument, "peer name");
    if (searchHost_.isEmpty()) return fail(ErrInvalidArgument, "no search host");
    // When not logged in, the search is queued and login starts. The queue is sent on LoginOk, or
    // each entry is answered with SearchDone carrying the error when login fails.
    if (loggedIn_) {
        sendSearch(peer_, custom);
    } else {
        waiting_.append({false, peer_, custom});
        ensureServer();
    }
    return ErrNone;
}

void Engine::sendSearch(const QString& peer, const QString& custom) {
    // server_ must be non-null here. The pending entry lets SearchResult and loginFailed report
    // against this request.
    searches_.append({peer, custom});
    server_->send(encodeJson(Msg::Search, {{"peer", peer}, {"custom", custom}}));
}

// ---- dispatch -----------------------------------------------------------------------------
void Engine::onFrame(FramedSocket* fs, quint8 type, const QByteArray& body) {
    // A socket that matches none of these, such as one already detached with exchange, is ignored.
    if (fs == link_) return onLinkFrame(type, body);
    if (fs == server_) return onServerFrame(fs, type, body);
    if (fs == direct_) return onSetupFrame(fs, type, body, LinkTcp);
    if (fs == relay_) return onSetupFrame(fs, type, body, LinkTcpRelayed);
    if (incoming_.contains(fs)) return onIncomingFrame(fs, type, body);
}

void Engine::onClosed(FramedSocket* fs, int error, const QString& reason) {
    if (qEnvironmentVariableIsSet("QOVREL_P2P_DEBUG"))
        qWarning("p2p %s: connection %s closed: %d %s", qPrintable(user_),
                 fs == link_ ? "link" : fs == server_ ? "server" : fs == direct_ ? "direct" : fs == relay_ ? "relay" : "incoming",
                 error, qPrintable(reason));
    if (fs == link_) {
        link_ = nullptr;
        // Losing the link stops the whole engine, and a plain connection loss is reported as
        // ErrPeerClosed.
        return fullStop(error == ErrConnectionLost ? ErrPeerClosed : error, reason);
    }
    if (fs == server_) return onServerClosed(error, reason);
    if (fs == direct_) {
        direct_ = nullptr;
        return fallBackToRelay();
    }
    if (fs == relay_) {
        relay_ = nullptr;
        // For role "a" with an attempt running, losing the relay fails the link attempt. For role
        // "b" it only ends the wait for an incoming link, unless a link was requested.
        if (relayRole_ == "a" && attempt_) return linkFailed(error == ErrConnectionLost ? ErrLinkFailed : error, reason);
        if (relayRole_ == "b" && awaitingIncoming_ && !linkRequested_) {
            awaitingIncoming_ = false;
            updateState();
        }
        return;
    }
    // Any other socket is dropped from incoming_; a socket that is not there changes nothing.
    incoming_.removeAll(fs);
}

}  // namespace p2p
