// Making the link (asking for it, the direct attempt, the relay, being asked) and the
// standing link: its frames, texts and keep-alive.
#include "engine.h"

#include <QHostAddress>

namespace p2p {

// ---- link as the side that asks ---------------------------------------------------------
int Engine::linkTo(const QString& descriptor) {
    // Needs a started listener, no standing link and neither a pending request nor a running
    // attempt.
    if (!listener_) return fail(ErrNotStarted);
    if (link_) return fail(ErrAlreadyLinked);
    if (linkRequested_ || attempt_) return fail(ErrLinkBusy);
    const QString name = peerNameFromDescriptor(descriptor);
    if (name.isEmpty()) return fail(ErrBadDescriptor);
    if (searchHost_.isEmpty()) return fail(ErrInvalidArgument, "no search host");
    linkRequested_ = true;
    linkPeer_ = name;
    // A single timer covers both the server's answer and the direct attempt that may follow.
    linkTimer_.start(st_.operationTimeoutMs + st_.directTimeoutMs);
    if (loggedIn_) {
        sendLinkRequest();
    } else {
        // Without a login the request is queued in waiting_ and sent once the login succeeds.
        waiting_.append({true, name, {}});
        ensureServer();
    }
    updateState();
    return ErrNone;
}

void Engine::sendLinkRequest() {
    if (!linkRequested_ || !server_) return;
    // The relay flag lets the server know this side insists on the relay.
    server_->send(encodeJson(Msg::LinkReq, {{"peer", linkPeer_}, {"relay", st_.forceRelay}}));
}

// Only offers that have not expired count.
bool Engine::hasOfferFrom(const QString& peer) const {
    for (const auto& o : offers_)
        if (sameName(o.peer, peer) && !o.expiry.hasExpired()) return true;
    return false;
}

void Engine::onGrant(const QJsonObject& g) {
    // Grants that arrive when this side is not asking, or that name a different peer, are ignored.
    if (!linkRequested_ || !sameName(g.value("peer").toString(), linkPeer_)) return;
    const int code = g.value("code").toInt(ErrProtocol);
    // This side then waits for the peer's own link to reach it, through checkIncomingAuth or the
    // relay, rather than failing.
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
    // The fingerprint is decoded from hex; a missing or unreadable value gives an empty array,
    // which forces the relay below.
    a.secret = g.value("secret").toString().toLatin1();
    a.address = g.value("address").toString();
    a.port = g.value("port").toInt();
    a.fingerprint = QByteArray::fromHex(g.value("fingerprint").toString().toLatin1());
    attempt_ = a;
    updateState();
    // A direct attempt needs a port and a fingerprint to pin; otherwise, or when relay is granted
    // or forced, this side joins the relay as role "a".
    if (g.value("relay").toBool() || st_.forceRelay || a.port <= 0 || a.fingerprint.isEmpty())
        return joinRelay(a.id, a.secret, "a");
    startDirect();
}

void Engine::startDirect() {
    auto* s = new QSslSocket;
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2OrLater);
    c.setPeerVerifyMode(QSslSocket::VerifyNone);  // the certificate is pinned below
    s->setSslConfiguration(c);
    auto* fs = makeSocket(s, st_.directTimeoutMs);
    fs->pinned = attempt_->fingerprint;
    connect(fs, &FramedSocket::encrypted, this, [this, fs] {
        // Ignores a socket that is no longer the current direct attempt.
        if (fs != direct_ || !attempt_) return;
        if (fs->socket()->peerCertificate().digest(QCryptographicHash::Sha256) != attempt_->fingerprint) {
            // direct_ is cleared before the close, so this socket is no longer the current attempt
            // when it goes.
            direct_ = nullptr;
            fs->close(ErrTls, "peer certificate does not match", false);
            // A certificate mismatch falls back to the relay rather than failing the link.
            return fallBackToRelay();
        }
        fs->send(encodeJson(Msg::Hello, helloObject()));
        // The other side checks link id, secret and user name in checkIncomingAuth and answers
        // AuthOk, which onSetupFrame handles.
        fs->send(encodeJson(Msg::Auth, {{"link", attempt_->id},
                                        {"secret", QString::fromLatin1(attempt_->secret)},
                                        {"user", user_}}));
    });
    direct_ = fs;
    directTimer_.start(st_.directTimeoutMs);
    s->connectToHostEncrypted(attempt_->address, quint16(attempt_->port));
}

void Engine::fallBackToRelay() {
    directTimer_.stop();
    // Nothing to do if the attempt is gone or a link already stands.
    if (!attempt_ || link_) return;
    joinRelay(attempt_->id, attempt_->secret, "a");
}

void Engine::joinRelay(const QString& id, const QByteArray& secret, const QString& role) {
    // Only one relay connection is kept.
    if (relay_) return;
    relayRole_ = role;
    relayLinkId_ = id;
    auto* fs = connectToServer();
    // Any encrypted handler the engine had on this connection is removed, so it sends RelayJoin
    // instead.
    disconnect(fs, &FramedSocket::encrypted, this, nullptr);
    connect(fs, &FramedSocket::encrypted, this, [this, fs, id, secret, role] {
        if (fs != relay_) return;
        // The server certificate is pinned only when a fingerprint is configured.
        if (!st_.serverFingerprint.isEmpty() &&
            fs->socket()->peerCertificate().digest(QCryptographicHash::Sha256) != st_.serverFingerprint)
            return fs->close(ErrTls, "search server certificate does not match the pinned fingerprint", false);
        fs->send(encodeJson(Msg::Hello, helloObject()));
        fs->send(encodeJson(Msg::RelayJoin, {{"link", id}, {"secret", QString::fromLatin1(secret)}, {"role", role}}));
    });
    relay_ = fs;
}

void Engine::linkFailed(int error, const QString& why) {
    linkTimer_.stop();
    directTimer_.stop();
    // Computed before the reset; the failure is only reported when this side was asking and no
    // link stands, and LinkDone then has an empty address and port 0.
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
void Engine::onOffer(FramedSocket* fs, const QJsonObject& o) {
    const QString id = o.value("link").toString(), from = o.value("peer").toString();
    int refuse = ErrNone;
    // Refused when bit 0 of option_ is clear, when a peer name is set and differs, or when a link
    // already stands.
    if (!(option_ & 1)) refuse = ErrNotAuthorized;
    else if (!peer_.isEmpty() && !sameName(from, peer_)) refuse = ErrNotAuthorized;
    else if (link_) refuse = ErrAlreadyLinked;
    if (refuse) {
        fs->send(encodeJson(Msg::LinkRefuse, {{"link", id}, {"code", refuse}}));
        return;
    }
    // Expired offers are pruned whenever a new one arrives.
    for (auto it = offers_.begin(); it != offers_.end();)
        it = it->expiry.hasExpired() ? offers_.erase(it) : std::next(it);
    // An offer stays valid for kOfferLifetimeMs (60 s); an offer with the same link id replaces
    // the old one.
    offers_.insert(id, {from, o.value("secret").toString().toLatin1(), QDeadlineTimer(kOfferLifetimeMs)});
    // Iterates over a copy because checkIncomingAuth can change incoming_; a connection that
    // authenticated before this offer arrived is checked now.
    for (const auto& in : QList<QPointer<FramedSocket>>(incoming_))
        if (in && in->property("auth").toJsonObject().value("link").toString() == id) return checkIncomingAuth(in);
}

void Engine::onIncoming(QSslSocket* s) {
    // Closed connections leave null pointers behind; removing them keeps the counts right.
    incoming_.removeAll(nullptr);
    const QString address = addressText(s->peerAddress());
    int fromAddress = 0;
    for (const auto& in : incoming_) fromAddress += addressText(in->socket()->peerAddress()) == address;
    // E.g. with kMaxPendingPerAddress at 2, a third waiting connection from the same address is
    // aborted.
    if (link_ || fromAddress >= kMaxPendingPerAddress) {
        s->abort();
        s->deleteLater();
        return;
    }
    // When every place is taken, the oldest connection leaves: a real peer authenticates
    // within moments of its handshake, so connections that sit there without doing so
    // cannot keep it out (and push the link to the relay) by holding the places.
    if (incoming_.size() >= kMaxPendingDirect)
        if (auto oldest = incoming_.takeFirst()) oldest->close(ErrTimeout, "replaced by a newer connection", false);
    // Until it has authenticated, a connection gets a deadline that no trickle of bytes
    // extends and small frames.
    auto* fs = makeSocket(s, st_.helloTimeoutMs);
    fs->setDeadline(st_.helloTimeoutMs, "no authentication in time");
    fs->setMaxFrame(kPreAuthMaxFrame);
    // This side sends its hello as soon as encryption is up.
    connect(fs, &FramedSocket::encrypted, this, [fs] { fs->send(encodeJson(Msg::Hello, helloObject())); });
    incoming_.append(fs);
}

void Engine::onIncomingFrame(FramedSocket* fs, quint8 type, const QByteArray& body) {
    // The tag records that a hello has been seen; the first frame must be a valid hello.
    if (!fs->tag.toBool()) {
        if (const int e = checkHello(type, body)) return fs->close(e, "bad hello", false);
        fs->tag = true;
        return;
    }
    const auto obj = decodeMessage(type, body);
    // After the hello, exactly one Auth is allowed; a second one, or anything else, closes the
    // connection.
    if (Msg(type) != Msg::Auth || !obj || fs->property("auth").isValid())
        return fs->close(ErrProtocol, "expected authentication", false);
    // Kept on the socket so that onOffer can re-run the check when the offer arrives later.
    fs->setProperty("auth", *obj);
    checkIncomingAuth(fs);
}

// The offer for a link and the peer's connection travel different roads: an
// authentication that names an unknown link waits (within the hello timeout) for it.
void Engine::checkIncomingAuth(FramedSocket* fs) {
    const QJsonObject auth = fs->property("auth").toJsonObject();
    const QString id = auth.value("link").toString();
    auto it = offers_.find(id);
    // An unknown link waits only while no link stands; once one does, it falls through and is
    // refused.
    if (it == offers_.end() && !link_) return;
    // sameSecret compares in constant time and rejects an empty secret.
    const bool ok = it != offers_.end() && !it->expiry.hasExpired() &&
                    sameSecret(it->secret, auth.value("secret").toString().toLatin1()) &&
                    sameName(it->peer, auth.value("user").toString()) && !link_;
    if (!ok) {
        fs->send(encodeJson(Msg::Error, {{"code", ErrNotAuthorized}, {"message", "not authorized"}}));
        return fs->close(ErrNotAuthorized, "link refused: bad credentials", true);
    }
    const QString peer = it->peer;
    // An offer can be used only once.
    offers_.erase(it);
    incoming_.removeAll(fs);
    fs->send(encodeJson(Msg::AuthOk, {{"user", user_}}));
    becomeLinked(fs, LinkTcp, addressText(fs->socket()->peerAddress()), fs->socket()->peerPort(), peer, id);
}

void Engine::becomeLinked(FramedSocket* fs, int type, const QString& address, int port, const QString& peer,
        const QString& id) {
    // The new link's socket is cleared from direct_ and relay_ first, so it is not closed as
    // superseded below.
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
    // Every offer is dropped, so no other connection can authenticate against one later.
    offers_.clear();
    link_ = fs;
    linkType_ = type;
    linkAddress_ = address;
    linkPort_ = port;
    linkedPeer_ = peer;
    linkId_ = id;
    fs->setIdleTimeout(st_.idleTimeoutMs);
    // The pre-authentication deadline is lifted and the frame limit raised; the idle timeout now
    // governs the link.
    fs->setDeadline(0, {});
    fs->setMaxFrame(kDefaultMaxFrame);
    // The ping bucket starts full for each new link.
    linkPings_ = RateBucket(kLinkPingRate, kLinkPingBurst);
    connect(fs, &FramedSocket::drained, this, &Engine::onLinkDrained);
    // The ping interval is at least 100 ms.
    pingTimer_.start(std::max(st_.pingIntervalMs, 100));
    // The server is told the link is up only if this side is logged in.
    if (server_ && loggedIn_) server_->send(encodeJson(Msg::LinkUp, {{"link", id}}));
    updateState();
    emit q_->LinkDone(address, port, ErrNone);
}

// Frames on a direct or relayed connection before the link stands.
void Engine::onSetupFrame(FramedSocket* fs, quint8 type, const QByteArray& body, int linkType) {
    // As with incoming connections, the first frame must be the hello.
    if (!fs->tag.toBool()) {
        if (const int e = checkHello(type, body)) return fs->close(e, "bad hello", false);
        fs->tag = true;
        return;
    }
    const auto obj = decodeMessage(type, body);
    if (!obj) return fs->close(ErrProtocol, "malformed message", false);
    if (Msg(type) == Msg::Error) {
        lastError_ = obj->value("message").toString();
        return;  // the other end closes
    }
    // AuthOk only completes a direct attempt, and the user it names must be the peer that was
    // asked.
    if (linkType == LinkTcp && Msg(type) == Msg::AuthOk && attempt_) {
        const Attempt a = *attempt_;
        if (!sameName(obj->value("user").toString(), a.peer)) return fs->close(ErrNotAuthorized, "wrong peer", false);
        return becomeLinked(fs, LinkTcp, a.address, a.port, a.peer, a.id);
    }
    if (linkType == LinkTcpRelayed && Msg(type) == Msg::RelayReady) {
        QString peer = obj->value("peer").toString();
        // Role "b" checks the relayed peer against the stored offer; role "a" checks it against
        // its own attempt.
        if (relayRole_ == "b") {
            auto it = offers_.find(relayLinkId_);
            if (it == offers_.end() || !sameName(it->peer, peer))
                return fs->close(ErrNotAuthorized, "relay joined an unexpected peer", false);
        } else if (!attempt_ || !sameName(attempt_->peer, peer)) {
            return fs->close(ErrNotAuthorized, "relay joined an unexpected peer", false);
        }
        // A relayed link reports the search host and port as its address.
        return becomeLinked(fs, LinkTcpRelayed, searchHost_, searchPort_, peer, relayLinkId_);
    }
    fs->close(ErrProtocol, "unexpected message while linking", false);
}

// ---- the link -------------------------------------------------------------------------
void Engine::protocolFault(int error, const QString& why) {
    // link_ is cleared before the close, then the whole engine stops.
    if (auto l = std::exchange(link_, nullptr)) l->close(error, why, false);
    fullStop(error, why);
}

void Engine::onLinkFrame(quint8 type, const QByteArray& body) {
    // Binary frames are handled first without a JSON decode; every other type must decode as a
    // message.
    switch (Msg(type)) {
    case Msg::Text: {
        quint32 chan = 0;
        QByteArray text;
        if (!splitBinary(body, chan, text)) return protocolFault(ErrProtocol, "short text frame");
        // A text over the limit ends the link instead of being cut short.
        if (text.size() > st_.maxTextBytes) return protocolFault(ErrTextTooLong, "text over the limit");
        emit q_->TextReceived(int(chan), QString::fromUtf8(text));
        return;
    }
    case Msg::PingMsg:
        // A peer that pings faster than keep-alive needs gets no more answers than that.
        if (!linkPings_.take(clock_.elapsed())) return;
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
    const auto obj = decodeMessage(type, body);
    if (!obj) return protocolFault(ErrProtocol, "malformed message on the link");
    switch (Msg(type)) {
    case Msg::Bye:
        // link_ is cleared before the close so the full stop does not close it again.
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
    // Carries nothing this side needs to act on.
    case Msg::FwdOpened: return;
    case Msg::FwdCloseMsg: return onForwardClose(*obj);
    default:
        return protocolFault(ErrProtocol, QString("unexpected message %1 on the link").arg(type));
    }
}

int Engine::sendText(int chanid, const QString& text) {
    if (!link_) return fail(ErrNotLinked);
    const QByteArray utf8 = text.toUtf8();
    // The limit counts UTF-8 bytes, so "é" counts as two.
    if (utf8.size() > st_.maxTextBytes) return fail(ErrTextTooLong);
    link_->send(encodeBinary(Msg::Text, quint32(chanid), utf8));
    return ErrNone;
}

// Resumes work paused at the high water: files first, then this side's users, then connected
// targets; each loop stops if the link goes away meanwhile.
void Engine::onLinkDrained() {
    pumpFiles();
    for (auto it = users_.begin(); link_ && it != users_.end(); ++it)
        if (it->sock) readLocal(it.key(), it->sock, 0);
    for (auto it = targets_.begin(); link_ && it != targets_.end(); ++it)
        if (it->sock && it->connected) readLocal(it.key(), it->sock, 1);
}

}  // namespace p2p
