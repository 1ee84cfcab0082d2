// The engine behind devP2P. One object holds the whole state of a component; its work is
// split by concern over engine_session.cpp (connections, login, search, dispatch),
// engine_link.cpp (making the link, the relay and the standing link), engine_files.cpp and
// engine_forward.cpp. Internal to the component: nothing outside src/p2p includes it.
#pragma once

#include "devp2p.h"
#include "frame.h"
#include "framedsocket.h"
#include "messages.h"
#include "ratelimit.h"
#include "selfcert.h"
#include "tlslistener.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/crypto.h>

#include <optional>

namespace p2p {

inline constexpr qint64 kLinkHighWater = 4 * 1024 * 1024;      // link output kept before local reads pause
inline constexpr qint64 kLocalBacklogLimit = 16 * 1024 * 1024;  // unread by a forwarding channel's local end
inline constexpr int kOfferLifetimeMs = 60000;
inline constexpr int kMaxIncomingFiles = 4;
inline constexpr int kMaxPendingDirect = 8;
inline constexpr int kMaxPendingPerAddress = 2;           // of those, from one address
inline constexpr quint32 kPreAuthMaxFrame = 16 * 1024;    // frame limit until the link stands
inline constexpr double kLinkPingRate = 2, kLinkPingBurst = 10;  // pings answered per second

inline QJsonObject helloObject() {
    return QJsonObject{{"proto", kProtocolName}, {"version", kProtocolVersion}, {"agent", "qovrel-p2p"}};
}

// 0 when the hello is acceptable, otherwise the error number.
inline int checkHello(quint8 type, const QByteArray& body) {
    if (Msg(type) != Msg::Hello) return ErrProtocol;
    const auto obj = parseJson(body);
    if (!obj || obj->value("proto").toString() != kProtocolName) return ErrProtocol;
    if (obj->value("version").toInt() != kProtocolVersion) return ErrVersion;
    return ErrNone;
}

inline bool sameSecret(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && !a.isEmpty() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

inline bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

class Engine : public QObject {
public:
    explicit Engine(devP2P* q);
    ~Engine() override;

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
    RateBucket linkPings_;
    QElapsedTimer clock_;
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
        QTemporaryFile* file = nullptr;  // the data, until it takes the name path
        QString path;
        qint64 size = 0, got = 0;
        bool replace = false;  // the sender asked to overwrite and this side allows it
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
        int forwid = 0;
    };
    QHash<quint32, Target> targets_;              // channels the peer opened
    QHash<int, QPair<QString, int>> peerForwards_;  // the peer's channels this side accepted
    quint32 nextChan_ = 0;

    // ---- state, connections, start and stop (engine_session.cpp)
int fail(int error, const QString& detail = {});
    void setState(int s);
    void updateState();
    QSslConfiguration serverTrust() const;
    FramedSocket* makeSocket(QSslSocket* s, int timeoutMs);
    FramedSocket* connectToServer();
    int start(int /*mode*/);
    void closeAll(int error);
    void fullStop(int error, const QString& why = {});
    void closeConnections();

    // ---- login and search (engine_session.cpp)
void ensureServer();
    void onServerEncrypted(FramedSocket* fs);
    void loginFailed(int error, const QString& why);
    void onServerFrame(FramedSocket* fs, quint8 type, const QByteArray& body);
    void onServerClosed(int error, const QString& reason);
    int search(const QString& custom);
    void sendSearch(const QString& peer, const QString& custom);

    // ---- dispatch (engine_session.cpp)
void onFrame(FramedSocket* fs, quint8 type, const QByteArray& body);
    void onClosed(FramedSocket* fs, int error, const QString& reason);

    // ---- making a link: asking, relay, being asked (engine_link.cpp)
int linkTo(const QString& descriptor);
    void sendLinkRequest();
    bool hasOfferFrom(const QString& peer) const;
    void onGrant(const QJsonObject& g);
    void startDirect();
    void fallBackToRelay();
    void joinRelay(const QString& id, const QByteArray& secret, const QString& role);
    void linkFailed(int error, const QString& why);
    void onOffer(FramedSocket* fs, const QJsonObject& o);
    void onIncoming(QSslSocket* s);
    void onIncomingFrame(FramedSocket* fs, quint8 type, const QByteArray& body);
    void checkIncomingAuth(FramedSocket* fs);
    void becomeLinked(FramedSocket* fs, int type, const QString& address, int port, const QString& peer,
                      const QString& id);

    // ---- the standing link (engine_link.cpp)
void onSetupFrame(FramedSocket* fs, quint8 type, const QByteArray& body, int linkType);
    void protocolFault(int error, const QString& why);
    void onLinkFrame(quint8 type, const QByteArray& body);
    int sendText(int chanid, const QString& text);
    void onLinkDrained();

    // ---- files (engine_files.cpp)
int sendFile(int id, const QString& local, const QString& remote, bool overwrite);
    void onFileAccept(const QJsonObject& o);
    void pumpFiles();
    void finishOut(int id, int code);
    void onFileDoneMsg(const QJsonObject& o);
    void onFileOffer(const QJsonObject& o);
    void endIn(int id, int code, bool tellPeer);
    void onFileData(const QByteArray& body);
    void onFileEnd(const QJsonObject& o);
    void endTransfers(int error);

    // ---- forwarding channels (engine_forward.cpp)
devP2PForward* forward(int id);
    int enableForward(int id);
    void stopForward(int id, int error, bool notify);
    void endForwards(int error);
    void onForwardAnswer(const QJsonObject& o, bool accepted);
    void onLocalUser(int forwid, QTcpServer* srv);
    void readLocal(quint32 chan, QTcpSocket* s, quint8 owner);
    void localEnded(quint32 chan, quint8 owner, int error);
    void onForwardAnnounce(const QJsonObject& o);
    void onForwardOpen(const QJsonObject& o);
    void onForwardData(const QByteArray& body);
    void onForwardClose(const QJsonObject& o);
};

}  // namespace p2p
