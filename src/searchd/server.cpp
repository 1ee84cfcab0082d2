/*
 * Runs the search and relay server on one event loop. Each accepted TLS socket becomes a
 * FramedSocket with a Conn entry in conns_, and onFrame moves it through the roles New and Hello,
 * then to Control after onLogin or to Relay after onRelayJoin. Control connections look up online
 * users through online_ and ask for links. A link request stores a LinkRec with a random id and
 * secret in links_, and the two sides either confirm it with LinkUp or use it to join the relay,
 * where relayFrame forwards frames between partners with backpressure. onClosed undoes each role's
 * bookkeeping, the ping timer pings control connections and prunes links, and logRefusal with
 * flushRepeats collapses repeated refusal lines.
 */
#include "server.h"

#include "metrics/endpoint.h"
#include "p2p/devp2p.h"
#include "p2p/frame.h"
#include "p2p/framedsocket.h"
#include "p2p/messages.h"
#include "p2p/tlslistener.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTextStream>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdio>

namespace searchd {

using p2p::FramedSocket;
using p2p::Msg;
using namespace p2p;  // error numbers

namespace {
// Returns 2*bytes hex characters from OpenSSL's random generator, so 16 bytes give a 32-character
// link id and 32 bytes a 64-character secret.
QString randomHex(int bytes) {
    QByteArray b(bytes, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), bytes);
    return QString::fromLatin1(b.toHex());
}

// Compares in constant time once the lengths match, so the time taken does not show how much of a
// guessed secret is right; two empty values never match.
bool sameSecret(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && !a.isEmpty() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// The greeting sent once TLS is up; the client's own hello must carry the same proto and version,
// as onFrame checks.
QJsonObject helloObject() {
    return QJsonObject{{"proto", p2p::kProtocolName}, {"version", p2p::kProtocolVersion}, {"agent", "qovrel-searchd"}};
}
}  // namespace

// The throttle window is fixed at one minute (60000 ms). Both timers are clamped to at least 100
// ms, and the ping timer only starts in listen.
SearchServer::SearchServer(ServerConfig config, QObject* parent)
    : QObject(parent),
      cfg_(std::move(config)),
      accounts_(cfg_.accountsPath),
      throttle_(ThrottleLimits{cfg_.maxLoginFailures, cfg_.maxAccountFailures, 60000, cfg_.throttleTableSize}) {
    // clock_ supplies the millisecond times fed to the rate buckets and the login throttle.
    clock_.start();
    connect(&repeatTimer_, &QTimer::timeout, this, &SearchServer::flushRepeats);
    repeatTimer_.start(std::max(cfg_.repeatWindowMs, 100));
    // Each tick pings only Control connections, then drops stale link records; relay and
    // not-yet-logged-in connections get no pings.
    connect(&pingTimer_, &QTimer::timeout, this, [this] {
        const QByteArray ping = encodeFrame(Msg::PingMsg, {});
        QList<QPointer<FramedSocket>> control;  // a send may close a connection: not while iterating
        for (const auto& [fs, c] : conns_)
            if (c.role == Conn::Control) control << fs;
        for (const auto& fs : control)
            if (fs) fs->send(ping);
        expireLinks();
    });
}

// Logs pending repeat counts, then detaches every socket's signals so a close during teardown does
// not call back into this half-destroyed server.
SearchServer::~SearchServer() {
    flushRepeats();
    for (const auto& entry : conns_) entry.first->disconnect(this);
}

// The first occurrence of a line is logged and stored with count 0, and later identical lines only
// raise the count. Example: three identical refusals in one window log the line now and "line (2
// more times in 10 s)" at the next flush.
void SearchServer::logRefusal(const QString& line) {
    auto it = repeats_.find(line);
    if (it != repeats_.end()) {
        ++*it;
        return;
    }
    log(line);
    if (repeats_.size() < 1000) repeats_.insert(line, 0);  // bounded: past that, lines are logged as they come
}

// Lines seen only once (count 0) are not logged again. Clearing means the first occurrence after a
// flush is logged afresh.
void SearchServer::flushRepeats() {
    for (auto it = repeats_.cbegin(); it != repeats_.cend(); ++it)
        if (it.value() > 0)
            log(QString("%1 (%2 more times in %3 s)").arg(it.key()).arg(it.value()).arg(cfg_.repeatWindowMs / 1000.0));
    repeats_.clear();
}

// A configured callback takes every line; otherwise the line goes to standard error with a local
// timestamp in front.
void SearchServer::log(const QString& line) const {
    if (cfg_.log) return cfg_.log(line);
    const QString stamped = QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss ") + line + "\n";
    std::fputs(stamped.toLocal8Bit().constData(), stderr);
}

// Peers are not asked for certificates; the server presents its certificate followed by any
// intermediates. On failure the listener is deleted, error is filled if given, and pings never
// start.
bool SearchServer::listen(QString* error) {
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setProtocol(QSsl::TlsV1_2OrLater);
    c.setPeerVerifyMode(QSslSocket::VerifyNone);
    QList<QSslCertificate> chain{cfg_.cert};
    chain += cfg_.chain;
    c.setLocalCertificateChain(chain);
    c.setPrivateKey(cfg_.key);
    auto* l = new TlsListener(c, this);
    if (!l->listen(cfg_.address, cfg_.port)) {
        if (error) *error = l->errorString();
        delete l;
        return false;
    }
    connect(l, &TlsListener::accepted, this, &SearchServer::onAccepted);
    listener_ = l;
    pingTimer_.start(std::max(cfg_.pingIntervalMs, 100));
    log(QString("listening on %1:%2").arg(p2p::addressText(cfg_.address)).arg(l->serverPort()));
    return true;
}

// 0 until listen has succeeded.
quint16 SearchServer::port() const { return listener_ ? listener_->serverPort() : 0; }

// Counts relay connections that have a partner. Each relay has two such sides, so the count is
// halved; a side whose partner just left no longer counts.
int SearchServer::relayCount() const {
    int n = 0;
    for (const auto& entry : conns_)
        if (entry.second.role == Conn::Relay && entry.second.partner) ++n;
    return n / 2;
}

// Counts existing connections from the same remote address, and those among them still in New or
// Hello. Limits are tested in the order total, per address, then unauthenticated per address, so
// the first limit hit names the reason.
void SearchServer::onAccepted(QSslSocket* s) {
    const QString address = p2p::addressText(s->peerAddress());
    int fromAddress = 0, waiting = 0;
    for (const auto& [key, other] : conns_) {
        if (other.remote != address) continue;
        ++fromAddress;
        waiting += other.role == Conn::New || other.role == Conn::Hello;
    }
    QString why;
    if (conns_.size() >= size_t(cfg_.maxConnections)) why = "too many connections";
    else if (fromAddress >= cfg_.maxConnectionsPerAddress) why = "too many connections from that address";
    else if (waiting >= cfg_.maxUnauthenticatedPerAddress) why = "too many connections from that address not logged in";
    if (!why.isEmpty()) {
        logRefusal("refused a connection from " + address + ": " + why);
        metrics_.turnedAway();
        // A turned-away socket gets no FramedSocket and no entry; it is aborted and deleted later
        // on the event loop.
        s->abort();
        s->deleteLater();
        return;
    }
    // Until it has logged in (or joined a relay) a connection gets little: small frames and
    // a deadline counted from now that no trickle of bytes extends.
    auto* fs = new FramedSocket(s, cfg_.preLoginMaxFrame, cfg_.helloTimeoutMs, this);
    fs->setDeadline(cfg_.helloTimeoutMs, QString("not logged in within %1 ms").arg(cfg_.helloTimeoutMs));
    fs->setMaxBacklog(cfg_.maxBacklog);
    Conn c;
    c.address = address;
    // address may later be replaced by the address a peer advertises at login, while remote keeps
    // the real peer address that the per-address limits count.
    c.remote = address;
    // Each connection has its own three token buckets, so one client's searches do not use up
    // another's budget.
    c.budget = {p2p::RateBucket(cfg_.searchRate, cfg_.searchBurst), p2p::RateBucket(cfg_.linkRate, cfg_.linkBurst),
                p2p::RateBucket(cfg_.pingRate, cfg_.pingBurst)};
    conns_.emplace(fs, c);
    // The hello is sent only after the TLS handshake finishes.
    connect(fs, &FramedSocket::encrypted, this, [fs] { fs->send(encodeJson(Msg::Hello, helloObject())); });
    // The callbacks capture fs, and onFrame and onClosed look it up in conns_, ignoring sockets
    // that are no longer there.
    connect(fs, &FramedSocket::frameReceived, this, [this, fs](quint8 t, const QByteArray& b) { onFrame(fs, t, b); });
    connect(fs, &FramedSocket::closed, this, [this, fs](int e, const QString& r) { onClosed(fs, e, r); });
}

// Counts the refusal by code, logs it (collapsed when repeatable), sends an Error frame with the
// code and message, then closes with the same code; callers return at once and do not touch the
// Conn again.
void SearchServer::refuse(FramedSocket* fs, int code, const QString& message, const QString& logLine, bool repeatable) {
    metrics_.refused(code);
    if (repeatable) logRefusal(logLine);
    else log(logLine);
    fs->send(encodeJson(Msg::Error, {{"code", code}, {"message", message}}));
    fs->close(code, message, true);
}

// Dispatches by role: Relay frames are forwarded untouched, a New connection must send a valid
// hello, Control pings and pongs skip JSON decoding, a Hello connection may only log in or join a
// relay, and the rest is the Control message set.
void SearchServer::onFrame(FramedSocket* fs, quint8 type, const QByteArray& body) {
    auto it = conns_.find(fs);
    if (it == conns_.end()) return;
    Conn& c = it->second;
    if (c.role == Conn::Relay) return relayFrame(fs, c, type, body);
    if (c.role == Conn::New) {
        const auto hello = parseJson(body);
        if (Msg(type) != Msg::Hello || !hello || hello->value("proto").toString() != kProtocolName)
            return refuse(fs, ErrProtocol, "expected hello", "closed " + c.address + ": no hello", true);
        if (hello->value("version").toInt() != kProtocolVersion)
            return refuse(fs, ErrVersion, "protocol version not supported",
                          "closed " + c.address + ": protocol version " + QString::number(hello->value("version").toInt()), true);
        // After a good hello the pre-login frame limit and deadline still apply.
        c.role = Conn::Hello;
        return;
    }
    if (c.role == Conn::Control && (Msg(type) == Msg::Pong || Msg(type) == Msg::PingMsg)) {
        // A ping is answered only while the ping bucket has a token; extra pings are dropped
        // without closing the connection, and pongs are just consumed.
        if (Msg(type) == Msg::PingMsg && c.budget.pings.take(clock_.elapsed())) fs->send(encodeFrame(Msg::Pong, {}));
        return;
    }
    const auto obj = decodeMessage(type, body);
    if (!obj) return refuse(fs, ErrProtocol, "malformed message", "closed " + c.address + ": malformed message", true);
    if (c.role == Conn::Hello) {
        if (Msg(type) == Msg::Login) return onLogin(fs, c, *obj);
        if (Msg(type) == Msg::RelayJoin) return onRelayJoin(fs, c, *obj);
        return refuse(fs, ErrNotAuthorized, "log in first", "closed " + c.address + ": message before login", true);
    }
    switch (Msg(type)) {
    case Msg::Search: return onSearch(fs, c, *obj);
    case Msg::LinkReq: return onLinkRequest(fs, c, *obj);
    case Msg::LinkRefuse: return onLinkRefuse(c, *obj);
    case Msg::LinkUp: return onLinkUp(c, *obj);
    default:
        // Not marked repeatable, so each unexpected message is logged on its own line.
        return refuse(fs, ErrProtocol, "unexpected message",
                      QString("closed %1 (%2): unexpected message %3").arg(c.address, c.user).arg(type));
    }
}

// Copies the Conn before erasing its entry, so the role cleanup below works on the copy. Only
// frame-too-large, protocol and timeout closes are logged here, through the repeat log.
void SearchServer::onClosed(FramedSocket* fs, int error, const QString& reason) {
    auto it = conns_.find(fs);
    if (it == conns_.end()) return;
    const Conn c = it->second;
    conns_.erase(it);
    if (error == ErrFrameTooLarge || error == ErrProtocol || error == ErrTimeout)
        logRefusal(QString("closed %1%2: %3").arg(c.address, c.user.isEmpty() ? QString() : " (" + c.user + ")", reason));
    if (c.role == Conn::Control) {
        const QString key = c.user.toLower();
        // Removes the presence entry only if it still points at this socket; after a replacing
        // login, online_ already maps the name to the new connection.
        if (online_.value(key) == fs) {
            online_.remove(key);
            log("offline " + c.user);
        }
    } else if (c.role == Conn::Relay) {
        // Ending either relay side drops the link record. A paired partner is detached first, so
        // its own close finds no partner, then unpaused and closed with ErrPeerClosed.
        links_.remove(c.link);
        if (c.partner) {
            log("relay ended " + c.link.left(8));
            if (auto pit = conns_.find(c.partner); pit != conns_.end()) pit->second.partner = nullptr;
            c.partner->setPaused(false);
            c.partner->close(ErrPeerClosed, "the other side of the relay left", true);
        }
    }
}

// The throttle is checked before the password, so a locked address or account is refused without
// verifying. An invalid name is throttled by address only (empty account) and shown as "?" in
// logs, and a wrong password records a failure against both keys.
void SearchServer::onLogin(FramedSocket* fs, Conn& c, const QJsonObject& o) {
    const QString user = o.value("user").toString();
    const QString shown = validName(user) ? user : QString("?");
    const QString account = validName(user) ? user : QString();
    const auto verdict = throttle_.check(c.address, account, clock_.elapsed());
    if (verdict != LoginThrottle::Verdict::Allowed)
        return refuse(fs, ErrLoginThrottled, devP2P::ErrorText(ErrLoginThrottled),
                      "login refused for " + shown + " from " + c.address +
                          (verdict == LoginThrottle::Verdict::AddressLocked ? ": too many attempts"
                                                                            : ": too many attempts for this account"),
                      true);
    if (!validName(user) || !accounts_.verify(user, o.value("password").toString())) {
        throttle_.failed(c.address, account, clock_.elapsed());
        if (!accounts_.lastError().isEmpty()) log(accounts_.lastError());
        return refuse(fs, ErrLogin, devP2P::ErrorText(ErrLogin),
                      "login refused for " + shown + " from " + c.address + ": wrong user name or password", true);
    }
    // Names are compared lower-cased, so a login as User1 replaces a session of user1; the old
    // session gets Bye and ErrConnectionLost.
    if (FramedSocket* old = online_.value(user.toLower())) {
        log("login of " + user + " replaces the session from " + conns_[old].address);
        online_.remove(user.toLower());
        old->send(encodeJson(Msg::Bye, {{"code", ErrConnectionLost}}));
        old->close(ErrConnectionLost, "replaced by a new login", true);
    }
    c.role = Conn::Control;
    c.user = user;
    const QString advertised = o.value("address").toString();
    // An advertised address is taken only if it parses as a host address; this address and the
    // port are what searches and link grants hand out.
    if (!advertised.isEmpty() && !QHostAddress(advertised).isNull()) c.address = advertised;
    c.port = o.value("port").toInt();
    // An out-of-range port, such as 70000, becomes 0, and a missing port also reads as 0.
    if (c.port < 0 || c.port > 65535) c.port = 0;
    c.fingerprint = o.value("fingerprint").toString();
    online_.insert(user.toLower(), fs);
    // Lifts the hello deadline and the pre-login frame limit; from now on idle time governs the
    // connection.
    fs->setDeadline(0, {});
    fs->setMaxFrame(p2p::kDefaultMaxFrame);
    fs->setIdleTimeout(cfg_.idleTimeoutMs);
    fs->send(encodeJson(Msg::LoginOk, {}));
    log("login " + user + " from " + p2p::addressText(fs->socket()->peerAddress()));
}

// Lower-cases the name to match how online_ is keyed.
FramedSocket* SearchServer::onlineConn(const QString& name) const { return online_.value(name.toLower()); }

// The reply echoes peer and the client's custom value. Over budget it answers ErrServer without a
// lookup; a found user yields a descriptor of user, address and port; otherwise ErrPeerOffline if
// the account exists, else ErrPeerNotFound, also for invalid names.
void SearchServer::onSearch(FramedSocket* fs, Conn& c, const QJsonObject& o) {
    const QString peer = o.value("peer").toString();
    QJsonObject r{{"peer", peer}, {"custom", o.value("custom").toString()}};
    if (!c.budget.searches.take(clock_.elapsed())) {
        r["code"] = ErrServer;
        logRefusal("searches by " + c.user + " refused: too many");
        return fs->send(encodeJson(Msg::SearchResult, r));
    }
    if (FramedSocket* t = validName(peer) ? onlineConn(peer) : nullptr) {
        const Conn& tc = conns_[t];
        r["descriptor"] = makeDescriptor(tc.user, tc.address, tc.port);
        r["code"] = ErrNone;
    } else {
        r["code"] = (validName(peer) && accounts_.exists(peer)) ? ErrPeerOffline : ErrPeerNotFound;
        logRefusal("search by " + c.user + " for " + (validName(peer) ? peer : QString("?")) + ": " +
            devP2P::ErrorText(r["code"].toInt()));
    }
    fs->send(encodeJson(Msg::SearchResult, r));
}

// Removes records not joined by both relay sides once they are established or past their lifetime,
// closing a side that joined alone with ErrTimeout. Fully joined relays stay until a side closes.
void SearchServer::expireLinks() {
    for (auto it = links_.begin(); it != links_.end();) {
        const bool joined = it->ja && it->jb;
        if (!joined && (it->established || it->expiry.hasExpired())) {
            if (it->ja) it->ja->close(ErrTimeout, "relay partner did not come", false);
            it = links_.erase(it);
        } else {
            ++it;
        }
    }
}

// Checks in order: link budget (ErrServer), target online (ErrPeerOffline or ErrPeerNotFound), not
// oneself (ErrInvalidArgument), then no pending link between the same two users in either
// direction (ErrLinkBusy). A refusal is a LinkGrant carrying the code; the connection stays open.
void SearchServer::onLinkRequest(FramedSocket* fs, Conn& c, const QJsonObject& o) {
    const QString peer = o.value("peer").toString();
    QJsonObject g{{"peer", peer}};
    FramedSocket* t = validName(peer) ? onlineConn(peer) : nullptr;
    int code = ErrNone;
    if (!c.budget.links.take(clock_.elapsed())) code = ErrServer;
    else if (!t) code = (validName(peer) && accounts_.exists(peer)) ? ErrPeerOffline : ErrPeerNotFound;
    else if (t == fs) code = ErrInvalidArgument;
    if (!code) {
        // Stale records are pruned first so an expired pending link does not count as busy.
        expireLinks();
        for (const auto& l : links_) {
            const bool pair = (l.a.compare(c.user, Qt::CaseInsensitive) == 0 && l.b.compare(peer, Qt::CaseInsensitive) == 0) ||
                              (l.b.compare(c.user, Qt::CaseInsensitive) == 0 && l.a.compare(peer, Qt::CaseInsensitive) == 0);
            if (pair && !l.established) code = ErrLinkBusy;
        }
    }
    if (code) {
        g["code"] = code;
        logRefusal("link " + c.user + " -> " + (validName(peer) ? peer : QString("?")) + " refused: " + devP2P::ErrorText(code));
        metrics_.refused(code);
        return fs->send(encodeJson(Msg::LinkGrant, g));
    }
    // Copies: the sends below may close either connection and erase its entry.
    const Conn tc = conns_[t];
    const QString user = c.user;
    // The target gets id and secret in a LinkOffer; the requester gets the same plus the target's
    // address, port, fingerprint and whether to relay.
    const QString id = randomHex(16);
    LinkRec rec;
    rec.a = user;
    rec.b = tc.user;
    rec.secret = randomHex(32).toLatin1();
    // Relaying is chosen when the server forces it or the requester asks for it.
    rec.relay = cfg_.forceRelay || o.value("relay").toBool();
    rec.expiry = QDeadlineTimer(cfg_.linkLifetimeMs);
    links_.insert(id, rec);
    t->send(encodeJson(Msg::LinkOffer, {{"link", id}, {"peer", user}, {"secret", QString::fromLatin1(rec.secret)}}));
    g["code"] = ErrNone;
    g["peer"] = tc.user;
    g["link"] = id;
    g["secret"] = QString::fromLatin1(rec.secret);
    g["address"] = tc.address;
    g["port"] = tc.port;
    g["fingerprint"] = tc.fingerprint;
    g["relay"] = rec.relay;
    fs->send(encodeJson(Msg::LinkGrant, g));
    log("link " + user + " -> " + tc.user + (rec.relay ? " (relayed) " : " (direct) ") + id.left(8));
}

// Only the target (b) can refuse; unknown ids and other users are ignored, and a missing code
// becomes ErrNotAuthorized. The requester is told if online, its relay side is closed if it
// already joined, and the record is dropped.
void SearchServer::onLinkRefuse(Conn& c, const QJsonObject& o) {
    const QString id = o.value("link").toString();
    auto it = links_.find(id);
    if (it == links_.end() || it->b.compare(c.user, Qt::CaseInsensitive) != 0) return;
    const int code = o.value("code").toInt(ErrNotAuthorized);
    log("link " + it->a + " -> " + it->b + " refused by " + c.user + ": " + devP2P::ErrorText(code));
    if (FramedSocket* a = onlineConn(it->a)) a->send(encodeJson(Msg::LinkRefuse, {{"link", id}, {"code", code}}));
    if (it->ja) it->ja->close(code, "refused", true);
    links_.erase(it);
}

// Either party may report the link standing. The first report logs it and counts a direct link
// only when nobody joined the relay, since relayed links are counted in onRelayJoin; a record with
// no relay sides is erased at once.
void SearchServer::onLinkUp(Conn& c, const QJsonObject& o) {
    auto it = links_.find(o.value("link").toString());
    if (it == links_.end()) return;
    if (it->a.compare(c.user, Qt::CaseInsensitive) != 0 && it->b.compare(c.user, Qt::CaseInsensitive) != 0) return;
    if (!it->established) {
        log("linked " + it->a + " <-> " + it->b + (it->ja ? " (relayed)" : " (direct)"));
        if (!it->ja) metrics_.linked(false);
    }
    it->established = true;
    if (!it->ja && !it->jb) links_.erase(it);
}

// Requires a known, unexpired link, the matching secret, a role of "a" or "b", and that role not
// yet taken; every failure gives ErrNotAuthorized. The connection then takes that side's user name
// without a login.
void SearchServer::onRelayJoin(FramedSocket* fs, Conn& c, const QJsonObject& o) {
    const QString id = o.value("link").toString();
    const QString role = o.value("role").toString();
    expireLinks();
    auto it = links_.find(id);
    if (it == links_.end() || it->expiry.hasExpired() || !sameSecret(it->secret, o.value("secret").toString().toLatin1()) ||
        (role != "a" && role != "b") || (role == "a" ? it->ja : it->jb))
        return refuse(fs, ErrNotAuthorized, "relay refused", "relay refused for " + c.address + ": bad link or secret", true);
    LinkRec& rec = *it;
    c.role = Conn::Relay;
    c.link = id;
    c.user = role == "a" ? rec.a : rec.b;
    (role == "a" ? rec.ja : rec.jb) = fs;
    fs->setDeadline(0, {});
    fs->setMaxFrame(p2p::kDefaultMaxFrame);
    // Reading pauses at the high-water mark, so at most one frame per turn comes on top.
    fs->setMaxBacklog(cfg_.relayHighWater + 2 * qint64(p2p::kDefaultMaxFrame) + 1024 * 1024);
    fs->setIdleTimeout(cfg_.idleTimeoutMs);
    // The first side to join waits, and the other party, if logged in, gets a RelayCall to join
    // too.
    if (!(rec.ja && rec.jb)) {
        const QString other = role == "a" ? rec.b : rec.a;
        if (FramedSocket* oc = onlineConn(other)) oc->send(encodeJson(Msg::RelayCall, {{"link", id}}));
        return;
    }
    conns_[rec.ja].partner = rec.jb;
    conns_[rec.jb].partner = rec.ja;
    rec.established = true;
    // Copies: a send may close a side, and its end removes the link record.
    QPointer<FramedSocket> ja = rec.ja, jb = rec.jb;
    const QString a = rec.a, b = rec.b;
    // When one side's backlog drains, the other resumes reading; using the sockets as receivers
    // removes these connections when either socket is destroyed.
    connect(jb, &FramedSocket::drained, ja, [ja] { ja->setPaused(false); });
    connect(ja, &FramedSocket::drained, jb, [jb] { jb->setPaused(false); });
    ja->send(encodeJson(Msg::RelayReady, {{"peer", b}}));
    // Sending to ja can end the relay and close jb, so jb is checked first.
    if (jb) jb->send(encodeJson(Msg::RelayReady, {{"peer", a}}));
    log("relay " + a + " <-> " + b + " " + id.left(8));
    metrics_.linked(true);
}

// Forwards the frame unchanged and counts its body bytes; data before the partner joined closes
// this side with ErrNotLinked. When the partner's backlog passes relayHighWater (e.g. 9 MiB
// against the default 8 MiB), this side stops reading until the partner drains.
void SearchServer::relayFrame(FramedSocket* fs, Conn& c, quint8 type, const QByteArray& body) {
    if (!c.partner) return refuse(fs, ErrNotLinked, "relay partner not joined", "closed relay of " + c.user + ": data before the partner joined");
    FramedSocket* partner = c.partner;
    partner->send(encodeFrame(Msg(type), body));
    metrics_.relayed(std::size_t(body.size()));
    // A send that closes the partner ends this side too, and erases its entry (c).
    if (conns_.count(fs) && c.partner && partner->backlog() > cfg_.relayHighWater) fs->setPaused(true);
}

}  // namespace searchd
