// The search and relay server: accounts and login, presence of logged-in peers, search by
// name, the one-time secrets of links, relaying when peers cannot reach each other, and
// keep-alive pings. One thread; every connection is TLS.
#pragma once

#include "accounts.h"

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

namespace p2p {
class FramedSocket;
class TlsListener;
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
    int helloTimeoutMs = 10000;
    int linkLifetimeMs = 30000;       // a granted link must stand (or join the relay) within this
    int maxLoginFailures = 5;         // failed logins per address per minute before refusals
    int maxConnections = 1000;
    int maxConnectionsPerAddress = 64;
    qint64 relayHighWater = 8 * 1024 * 1024;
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

private:
    struct Conn {
        enum Role { New, Hello, Control, Relay } role = New;
        QString user, address, fingerprint;
        QString remote;  // the address the connection comes from
        int port = 0;
        QString link;
        QPointer<p2p::FramedSocket> partner;
    };
    struct LinkRec {
        QString a, b;  // requester, target
        QByteArray secret;
        bool relay = false, established = false;
        QDeadlineTimer expiry;
        QPointer<p2p::FramedSocket> ja, jb;
    };

    void log(const QString& line) const;
    void onAccepted(QSslSocket* s);
    void onFrame(p2p::FramedSocket* fs, quint8 type, const QByteArray& body);
    void onClosed(p2p::FramedSocket* fs, int error, const QString& reason);
    void refuse(p2p::FramedSocket* fs, int code, const QString& message, const QString& logLine);
    void onLogin(p2p::FramedSocket* fs, Conn& c, const QJsonObject& o);
    void onSearch(p2p::FramedSocket* fs, Conn& c, const QJsonObject& o);
    void onLinkRequest(p2p::FramedSocket* fs, Conn& c, const QJsonObject& o);
    void onLinkRefuse(Conn& c, const QJsonObject& o);
    void onLinkUp(Conn& c, const QJsonObject& o);
    void onRelayJoin(p2p::FramedSocket* fs, Conn& c, const QJsonObject& o);
    void relayFrame(p2p::FramedSocket* fs, Conn& c, quint8 type, const QByteArray& body);
    bool throttled(const QString& address);
    void noteFailure(const QString& address);
    void expireLinks();
    p2p::FramedSocket* onlineConn(const QString& name) const;

    ServerConfig cfg_;
    AccountStore accounts_;
    QPointer<p2p::TlsListener> listener_;
    QHash<p2p::FramedSocket*, Conn> conns_;
    QHash<QString, p2p::FramedSocket*> online_;  // lower-case user name
    QHash<QString, LinkRec> links_;
    QHash<QString, QList<qint64>> failures_;       // address -> times (ms, monotonic)
    QTimer pingTimer_;
    QElapsedTimer clock_;
};

}  // namespace searchd
