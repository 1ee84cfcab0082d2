// Forwarding channels: the local listener of a channel, the connections it carries and,
// for the peer's channels, the connections to the redirect target.
#include "engine.h"

#include <QHostAddress>

namespace p2p {

// ---- forwarding -----------------------------------------------------------------------------
devP2PForward* Engine::forward(int id) {
    // Returns the forward object already kept for id, or creates one owned by the engine and
    // stores it, so later calls with the same id get the same object.
    auto it = forwards_.find(id);
    if (it != forwards_.end()) return *it;
    auto* f = new devP2PForward(id, this);
    forwards_.insert(id, f);
    return f;
}

int Engine::enableForward(int id) {
    if (!link_) return fail(ErrNotLinked);
    devP2PForward* f = forwards_.value(id);
    // Both redirect fields must be set (port 1 to 65535), while the listen port may be 0 so that
    // the system picks one; a forward that was never created through forward() fails here too.
    if (!f || f->RedirectIP().isEmpty() || f->RedirectPort() <= 0 || f->RedirectPort() > 65535 ||
        f->ListenPort() < 0 || f->ListenPort() > 65535)
        return fail(ErrForwardChannel);
    const QHostAddress addr(f->ListenIP());
    if (addr.isNull()) return fail(ErrForwardListen, "bad listen address");
    if (st_.forwardListenAllowed != "any" && !addr.isLoopback())
        return fail(ErrForwardListen, "only loopback addresses may listen");
    // A runtime left over from an earlier enable of the same id is torn down first, without a
    // ForwardClose signal, so enabling again replaces the listener and drops its users.
    stopForward(id, ErrNone, false);
    auto* srv = new QTcpServer(this);
    if (!srv->listen(addr, quint16(f->ListenPort()))) {
        const QString why = srv->errorString();
        delete srv;
        return fail(ErrForwardListen, why);
    }
    // No local user is taken until the peer accepts the announce; onForwardAnswer resumes
    // accepting.
    srv->pauseAccepting();
    // Writes back the port actually bound, so a requested port of 0 becomes the port the system
    // chose.
    f->ListenPort(srv->serverPort());
    connect(srv, &QTcpServer::newConnection, this, [this, id, srv] { onLocalUser(id, srv); });
    forwardRt_.insert(id, {srv, false});
    // The peer compares this host and port against its own list of allowed targets in
    // onForwardAnnounce and answers with FwdAccept or FwdRefuse.
    link_->send(encodeJson(Msg::FwdAnnounce, {{"forw", id}, {"host", f->RedirectIP()}, {"port", f->RedirectPort()}}));
    return ErrNone;
}

// Detaches each user socket from the engine before aborting it, so the abort's signals cannot
// reach localEnded while users_ is being walked; erase hands back the next entry.
void Engine::stopForward(int id, int error, bool notify) {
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
    // notify is false when enableForward replaces a runtime, so no ForwardClose is emitted in that
    // case.
    if (notify) emit q_->ForwardClose(id, error);
}

// targets_ is emptied by the exchange before any of its sockets is aborted, so their signals find
// nothing to look up; clearing peerForwards_ makes every later FwdOpen need a fresh announce.
void Engine::endForwards(int error) {
    for (const int id : forwardRt_.keys()) stopForward(id, error, true);
    for (auto& t : std::exchange(targets_, {}))
        if (t.sock) {
            t.sock->disconnect(this);
            t.sock->abort();
            t.sock->deleteLater();
        }
    peerForwards_.clear();
}

// Answers for an unknown forward or one already open are ignored; a refusal without a code is
// reported as ErrForwardNotAllowed.
void Engine::onForwardAnswer(const QJsonObject& o, bool accepted) {
    const int id = o.value("forw").toInt(-1);
    auto it = forwardRt_.find(id);
    if (it == forwardRt_.end() || it->open) return;
    if (!accepted) return stopForward(id, o.value("code").toInt(ErrForwardNotAllowed), true);
    it->open = true;
    it->server->resumeAccepting();
    devP2PForward* f = forwards_.value(id);
    emit q_->ForwardOpen(id, f->Type(), f->ListenIP(), f->ListenPort(), f->RedirectIP(), f->RedirectPort());
}

// Drains every queued connection in one call; each gets a new channel number and a FwdOpen to the
// peer.
void Engine::onLocalUser(int forwid, QTcpServer* srv) {
    while (QTcpSocket* s = srv->nextPendingConnection()) {
        devP2PForward* f = forwards_.value(forwid);
        if (!link_ || !f) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // The counter is incremented before use, so channel numbers start at 1.
        const quint32 chan = ++nextChan_;
        // Sockets from nextPendingConnection are children of the server; reparenting keeps them
        // alive when stopForward deletes the listener.
        s->setParent(this);
        // A bounded read buffer means that once readLocal stops at the link's high water, the
        // socket stops taking data from the local client instead of buffering it.
        s->setReadBufferSize(256 * 1024);
        const QString user = addressText(s->peerAddress()) + ":" + QString::number(s->peerPort());
        users_.insert(chan, {forwid, s, user});
        // The channel number is sent as a double because it goes into JSON.
        link_->send(encodeJson(Msg::FwdOpen, {{"forw", forwid}, {"chan", double(chan)},
                                              {"host", f->RedirectIP()}, {"port", f->RedirectPort()}}));
        connect(s, &QTcpSocket::readyRead, this, [this, chan, s] { readLocal(chan, s, 0); });
        connect(s, &QTcpSocket::disconnected, this, [this, chan] { localEnded(chan, 0, ErrNone); });
        emit q_->UserConnected(forwid, int(chan), user);
    }
}

// Sends what a local socket has to the peer. owner: 0 = this side opened the channel.
void Engine::readLocal(quint32 chan, QTcpSocket* s, quint8 owner) {
    // Sends chunks of at most kChunkBytes until the link holds kLinkHighWater (4 MiB); what is
    // left stays in the socket until onLinkDrained calls this again.
    while (link_ && link_->backlog() < kLinkHighWater && s->bytesAvailable() > 0) {
        const QByteArray data = s->read(kChunkBytes);
        if (data.isEmpty()) break;
        // The owner byte tells the peer which map to look in: 0 for its targets_, 1 for its
        // users_.
        link_->send(encodeBinary(Msg::FwdData, chan, quint8(owner == 0 ? 0 : 1), data));
    }
}

// A local socket of a channel ended: tell the peer.
void Engine::localEnded(quint32 chan, quint8 owner, int error) {
    if (owner == 0) {
        auto it = users_.find(chan);
        if (it == users_.end()) return;
        // The entry is copied and erased first, so a second disconnected signal or a later close
        // message finds nothing.
        const LocalUser u = *it;
        users_.erase(it);
        if (u.sock) {
            // Whatever the socket still holds is sent before the close message, so the peer gets
            // all data ahead of FwdCloseMsg.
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
            // Only a target that has connected can hold data to pass on.
            if (t.connected) readLocal(chan, t.sock, 1);
            t.sock->disconnect(this);
            t.sock->deleteLater();
        }
        if (link_) link_->send(encodeJson(Msg::FwdCloseMsg, {{"chan", double(chan)}, {"owner", 1}, {"code", error}}));
    }
}

// An entry of forwardTargets matches when its text before the last colon equals host, ignoring
// case, and its text after it equals port; e.g. "db.local:5432" allows db.local port 5432, and an
// entry with no colon or one at the start never matches.
void Engine::onForwardAnnounce(const QJsonObject& o) {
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
    // A second announce for the same id replaces the target recorded for it.
    peerForwards_.insert(id, {host, port});
    link_->send(encodeJson(Msg::FwdAccept, {{"forw", id}}));
}

void Engine::onForwardOpen(const QJsonObject& o) {
    const int id = o.value("forw").toInt(-1);
    const quint32 chan = chanField(o);
    const QString host = o.value("host").toString();
    const int port = o.value("port").toInt();
    auto allowed = peerForwards_.find(id);
    // Reusing a channel number the peer already has open is a protocol fault and ends the link.
    if (targets_.contains(chan)) return protocolFault(ErrProtocol, "channel opened twice");
    // A wrong or unannounced target refuses only this channel: the close message goes back, and
    // the link stays up.
    if (allowed == peerForwards_.end() || !sameName(allowed->first, host) || allowed->second != port) {
        link_->send(encodeJson(Msg::FwdCloseMsg, {{"chan", double(chan)}, {"owner", 1}, {"code", ErrForwardNotAllowed}}));
        return;
    }
    // Every channel the peer opens is a connection this side makes: capped per forward and
    // per link.
    int ofForward = 0;
    for (const Target& t : std::as_const(targets_)) ofForward += t.forwid == id;
    // E.g. with maxChannelsPerForward at 4 and four targets already open for this forward, the
    // fifth is refused.
    if (ofForward >= st_.maxChannelsPerForward || targets_.size() >= st_.maxChannelsPerLink) {
        fail(ErrForwardConnect, "too many forwarding channels");
        link_->send(encodeJson(Msg::FwdCloseMsg, {{"chan", double(chan)}, {"owner", 1}, {"code", ErrForwardConnect}}));
        return;
    }
    auto* s = new QTcpSocket(this);
    s->setReadBufferSize(256 * 1024);
    // Data arriving before the connection completes is held in pending.
    targets_.insert(chan, {s, {}, false, id});
    connect(s, &QTcpSocket::connected, this, [this, chan, s] {
        auto it = targets_.find(chan);
        if (it == targets_.end()) return;
        it->connected = true;
        // The held data is written first, so the order of bytes from the peer is kept.
        s->write(std::exchange(it->pending, {}));
        // Data read from the target only starts after FwdOpened, which onLinkFrame on the peer
        // accepts without acting on it.
        if (link_) link_->send(encodeJson(Msg::FwdOpened, {{"chan", double(chan)}}));
        readLocal(chan, s, 1);
    });
    connect(s, &QTcpSocket::readyRead, this, [this, chan, s] { readLocal(chan, s, 1); });
    connect(s, &QTcpSocket::disconnected, this, [this, chan] { localEnded(chan, 1, ErrNone); });
    // Before the connection stands, any error ends the channel with ErrForwardConnect; afterwards,
    // a remote close while the socket is still not unconnected is left to the disconnected signal,
    // and other errors end it with ErrConnectionLost.
    connect(s, &QTcpSocket::errorOccurred, this, [this, chan, s](QAbstractSocket::SocketError e) {
        auto it = targets_.find(chan);
        if (it == targets_.end()) return;
        if (!it->connected) return localEnded(chan, 1, ErrForwardConnect);
        if (e != QAbstractSocket::RemoteHostClosedError || s->state() == QAbstractSocket::UnconnectedState)
            localEnded(chan, 1, e == QAbstractSocket::RemoteHostClosedError ? ErrNone : ErrConnectionLost);
    });
    s->connectToHost(host, quint16(port));
}

void Engine::onForwardData(const QByteArray& body) {
    quint32 chan = 0;
    quint8 owner = 0;
    QByteArray data;
    if (!splitBinary(body, chan, owner, data)) return protocolFault(ErrProtocol, "short forwarding frame");
    // A local end that reads far slower than the peer sends is dropped rather than
    // buffered without limit (the link itself is shared with the texts).
    if (owner == 0) {  // the peer opened it: our target socket
        auto it = targets_.find(chan);
        // Data for a channel this side no longer knows is dropped, as happens when a close crosses
        // data in flight.
        if (it == targets_.end() || !it->sock) return;
        if (it->connected) it->sock->write(data);
        else it->pending.append(data);
        // The limit of 16 MiB counts both the socket's unwritten bytes and the data still waiting
        // for the connection.
        if (it->sock->bytesToWrite() + it->pending.size() > kLocalBacklogLimit)
            localEnded(chan, 1, ErrConnectionLost);
    } else {
        auto it = users_.find(chan);
        if (it == users_.end() || !it->sock) return;
        it->sock->write(data);
        if (it->sock->bytesToWrite() > kLocalBacklogLimit) {
            // Aborting drops the unwritten bytes at once; localEnded then tells the peer and emits
            // UserDisconnected.
            it->sock->abort();
            localEnded(chan, 0, ErrConnectionLost);
        }
    }
}

void Engine::onForwardClose(const QJsonObject& o) {
    const quint32 chan = chanField(o);
    const int owner = o.value("owner").toInt();
    const int code = o.value("code").toInt();
    // The owner in the message is from the sender's side: 0 means the sender opened the channel,
    // which makes it one of this side's targets.
    if (owner == 0) {  // the peer's user left: close our target connection
        auto it = targets_.find(chan);
        if (it == targets_.end()) return;
        QPointer<QTcpSocket> s = it->sock;
        targets_.erase(it);
        if (s) {
            s->disconnect(this);
            // disconnectFromHost lets buffered bytes be written before the socket closes; the
            // socket is deleted on disconnected, or at once if it is already unconnected.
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
        // A non-zero code from the peer is also recorded through fail before the user is reported
        // gone.
        if (code) fail(code);
        emit q_->UserDisconnected(u.forwid, int(chan), u.user, code);
    }
}

}  // namespace p2p
