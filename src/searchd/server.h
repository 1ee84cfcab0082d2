// The search and relay server: accounts and login, presence of logged-in peers, search by
// name, the one-time secrets of links, relaying when peers cannot reach each other, and
// keep-alive pings. One thread; every connection is TLS.
#pragma once

#include "accounts.h"
#include "metrics.h"
#include "throttle.h"

#include "p2p/ratelimit.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace p2p {
class FramedSocket;
class TlsListener;
}
namespace qovrel::metrics {
class Endpoint;
}

namespace searchd {

struct ServerConfig {
    QHostAddress address = QHostAddress::Any;
    quint16 port = 8002;
    QString accountsPath;
    QSslCertificate cert;
    QList<QSslCertificate> chain;  // intermediate certificates sent after cert
    QSslKey key;
    bool forceRelay = false;          // tell every pair to relay
    int pingIntervalMs = 30000;
    int idleTimeoutMs = 90000;
    int helloTimeoutMs = 10000;       // from connecting to a finished login or relay join, whatever arrives
    int linkLifetimeMs = 30000;       // a granted link must stand (or join the relay) within this
    int maxLoginFailures = 5;         // failed logins per address per minute before refusals
    int maxAccountFailures = 20;      // failed logins for one account per minute, from anywhere
    int throttleTableSize = 10000;    // addresses and accounts the login throttle remembers
    int maxConnections = 1000;
    int maxConnectionsPerAddress = 64;
    int maxUnauthenticatedPerAddress = 8;  // connections from one address not yet logged in
    quint32 preLoginMaxFrame = 16 * 1024;  // frame limit until login or relay join
    qint64 maxBacklog = 8 * 1024 * 1024;   // unsent answers to one client before it is dropped
    qint64 relayHighWater = 8 * 1024 * 1024;
    // Per connection: average per second and burst. Searches and link requests beyond them
    // are answered with error 29, pings beyond them are dropped.
    double searchRate = 20, searchBurst = 50;
    double linkRate = 2, linkBurst = 5;
    double pingRate = 1, pingBurst = 5;
    int repeatWindowMs = 10000;  // identical refusals within this are logged once, with a count
    std::function<void(const QString&)> log;  // one line per event; default: standard error
};

class SearchServer : public QObject {
    Q_OBJECT
public:
    explicit SearchServer(ServerConfig config, QObject* parent = nullptr);
    ~SearchServer() override;
    bool listen(QString* error);
    quint16 port() const;
    int onlineCount() const { return int(online_.size()); }
    int relayCount() const;

    SearchdMetrics& metrics() { return metrics_; }
    // Serves the counters at http://ADDRESS/metrics from now on; false with `error` set when it cannot.
    bool serveMetrics(const std::string& address, std::string* error);
    int metricsPort() const;
    // Takes the gauges (accounts online, relays) on the event loop.
    void refreshMetrics();

private:
    struct Budget {
        p2p::RateBucket searches, links, pings;  // per connection
    };
    struct Conn {
        enum Role { New, Hello, Control, Relay } role = New;
        QString user, address, fingerprint;
        QString remote;  // the address the connection comes from
        int port = 0;
        QString link;
        QPointer<p2p::FramedSocket> partner;
        Budget budget;
    };
    struct LinkRec {
        QString a, b;  // requester, target
        QByteArray secret;
        bool relay = false, established = false;
        QDeadlineTimer expiry;
        QPointer<p2p::FramedSocket> ja, jb;
    };

    void log(const QString& line) const;
    // Refusals a hostile client can repeat at will: the first is logged at once, the
    // repetitions within the window as one line with their count.
    void logRefusal(const QString& line);
    void flushRepeats();
    void onAccepted(QSslSocket* s);
    void onFrame(p2p::FramedSocket* fs, quint8 type, const QByteArray& body);
    void onClosed(p2p::FramedSocket* fs, int error, const QString& reason);
    void refuse(p2p::FramedSocket* fs, int code, const QString& message, const QString& logLine, bool repeatable = false);
    void onLogin(p2p::FramedSocket* fs, Conn& c, const QJsonObject& o);
    void onSearch(p2p::FramedSocket* fs, Conn& c, const QJsonObject& o);
    void onLinkRequest(p2p::FramedSocket* fs, Conn& c, const QJsonObject& o);
    void onLinkRefuse(Conn& c, const QJsonObject& o);
    void onLinkUp(Conn& c, const QJsonObject& o);
    void onRelayJoin(p2p::FramedSocket* fs, Conn& c, const QJsonObject& o);
    void relayFrame(p2p::FramedSocket* fs, Conn& c, quint8 type, const QByteArray& body);
    void expireLinks();
    p2p::FramedSocket* onlineConn(const QString& name) const;

    ServerConfig cfg_;
    AccountStore accounts_;
    QPointer<p2p::TlsListener> listener_;
    // Node-based: a Conn& stays valid while other connections come and go (a send can close
    // a connection, and its entry is erased at once, inside the send).
    std::unordered_map<p2p::FramedSocket*, Conn> conns_;
    QHash<QString, p2p::FramedSocket*> online_;  // lower-case user name
    QHash<QString, LinkRec> links_;
    LoginThrottle throttle_;
    QHash<QString, int> repeats_;  // refusal line -> times seen since it was logged
    QTimer pingTimer_, repeatTimer_;
    QElapsedTimer clock_;
    SearchdMetrics metrics_;
    std::unique_ptr<qovrel::metrics::Endpoint> metricsEndpoint_;
    QTimer metricsRefresh_;
};

}  // namespace searchd
