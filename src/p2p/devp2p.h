// The link component: logs in to a search server, finds a named peer, links to it
// (directly, or relayed through the server when no direct connection can be made),
// exchanges texts and files with it and carries TCP forwarding channels.
//
// One instance lives on the Qt thread that created it; every signal is emitted on that
// thread. Every connection runs over TLS. Operations never throw: those that can fail
// return an error number (0 = success) whose text ErrorText() gives, and LastError()
// keeps the description of the latest failure.
//
// Typical use:
//   p.UserName("alice"); p.Password(pw); p.PeerName("bob");
//   p.SearchHost("search.example"); p.SearchPort(8002);
//   p.Start(3);                  // listen; logs in when SearchHost is set
//   p.Search("1");               // -> SearchDone(peer, descriptor, custom, 0)
//   p.Link(descriptor);          // -> LinkDone(address, port, 0), State() >= 5
//   p.SendText(1, "hello", true);// peer gets TextReceived(1, "hello")
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <memory>

namespace p2p {

// Error numbers raised by operations and carried by events (0 = no error).
enum Error : int {
    ErrNone = 0,
    ErrNotStarted = 1,          // "Not started"
    ErrAlreadyStarted = 2,      // "Already started"
    ErrListen = 3,              // "Cannot listen on the TCP port"
    ErrServerUnreachable = 4,   // "Cannot reach the search server"
    ErrTls = 5,                 // "Secure connection failed (certificate not trusted)"
    ErrLogin = 6,               // "Wrong user name or password"
    ErrLoginThrottled = 7,      // "Too many login attempts, try again later"
    ErrPeerNotFound = 8,        // "Peer not found"
    ErrPeerOffline = 9,         // "Peer is offline"
    ErrLinkFailed = 10,         // "Link failed"
    ErrLinkBusy = 11,           // "A link with this peer is already being made"
    ErrNotLinked = 12,          // "Not linked"
    ErrProtocol = 13,           // "Protocol error"
    ErrVersion = 14,            // "Protocol version not supported"
    ErrFrameTooLarge = 15,      // "Frame too large"
    ErrTextTooLong = 16,        // "Text too long"
    ErrTimeout = 17,            // "Timed out"
    ErrConnectionLost = 18,     // "Connection lost"
    ErrFileOpen = 19,           // "Cannot open the file"
    ErrFileRefused = 20,        // "File refused by the peer"
    ErrFileTooLarge = 21,       // "File too large"
    ErrFileExists = 22,         // "File already exists"
    ErrFileWrite = 23,          // "Cannot write the file"
    ErrForwardChannel = 24,     // "Unknown or incomplete forwarding channel"
    ErrForwardListen = 25,      // "Cannot listen on the forwarding port"
    ErrForwardNotAllowed = 26,  // "Redirect target not allowed by the peer"
    ErrForwardConnect = 27,     // "Cannot connect to the redirect target"
    ErrBadDescriptor = 28,      // "Bad peer descriptor"
    ErrServer = 29,             // "Search server error"
    ErrPeerClosed = 30,         // "The peer closed the link"
    ErrInvalidArgument = 31,    // "Invalid argument"
    ErrAlreadyLinked = 32,      // "Already linked"
    ErrNotAuthorized = 33,      // "Not authorized"
    ErrBusy = 34,               // "Busy: a transfer is already running"
};

// State numbers: 0 stopped; 1-4 running, not linked; 5 and more linked.
enum StateNo : int {
    StateStopped = 0,
    StateListening = 1,   // listening, not logged in to the search server
    StateConnecting = 2,  // connecting / logging in to the search server
    StateOnline = 3,      // logged in, no link
    StateLinking = 4,     // a link is being made
    StateLinked = 5,      // linked to the peer
};

// Link type numbers of a completed link.
enum LinkTypeNo : int {
    LinkNone = 0,
    LinkTcp = 1,         // direct TCP (TLS)
    LinkUdp = 2,         // not offered
    LinkTcpRelayed = 3,  // TCP (TLS) relayed by the search server
};

// Everything the operator decides; defaults are the safe ones.
struct Settings {
    // Trust for the search server: its certificate must chain to one of these CAs, or,
    // when serverFingerprint is set, its SHA-256 certificate digest must equal it.
    // With neither set the system CA store is used.
    QList<QSslCertificate> caCertificates;
    QByteArray serverFingerprint;          // raw 32-byte SHA-256 digest (empty: not pinned)
    QString listenAddress;                 // address of the direct-link listener; empty: every address
    QString advertisedAddress;             // empty: the server reports the address it sees
    bool forceRelay = false;               // never try a direct link
    int directTimeoutMs = 5000;            // a direct attempt slower than this falls back to relay
    int operationTimeoutMs = 15000;        // login, search and link answers
    int pingIntervalMs = 30000;            // keep-alive on the link
    int idleTimeoutMs = 90000;             // link or server silent this long: connection lost
    int maxTextBytes = 65536;              // one text, UTF-8
    QString fileFolder;                    // received files land here; empty: files refused
    qint64 maxFileBytes = 100ll * 1024 * 1024;
    bool allowOverwrite = false;           // a sender's overwrite flag is honoured only if set
    QString forwardListenAllowed = "loopback"; // "loopback" or "any": where a channel may listen
    QStringList forwardTargets;            // "host:port" this side connects to for the peer; none by default
    // Limits against a hostile or careless peer (docs/link-protocol.md).
    int helloTimeoutMs = 10000;            // a connection to the listener must authenticate within this
    qint64 maxLinkBacklogBytes = 32ll * 1024 * 1024;  // unsent on the link before it is dropped (error 17)
    int maxChannelsPerForward = 64;        // channels of one forward the peer may have open here
    int maxChannelsPerLink = 256;          // and of all its forwards together
};

// One TCP forwarding channel: a local listener whose connections are carried over the
// link and connected, on the peer's side, to the redirect address.
class devP2PForward : public QObject {
    Q_OBJECT
public:
    explicit devP2PForward(int forwid, QObject* parent = nullptr) : QObject(parent), id_(forwid) {}
    int Id() const { return id_; }
    void Type(int t) { type_ = t; }                   // 0 = TCP
    int Type() const { return type_; }
    void ListenIP(const QString& ip) { listenIp_ = ip; }
    QString ListenIP() const { return listenIp_; }
    void ListenPort(qint32 port) { listenPort_ = port; }  // 0: any; after EnableForward the port in use
    qint32 ListenPort() const { return listenPort_; }
    void RedirectIP(const QString& ip) { redirectIp_ = ip; }
    QString RedirectIP() const { return redirectIp_; }
    void RedirectPort(qint32 port) { redirectPort_ = port; }
    qint32 RedirectPort() const { return redirectPort_; }

private:
    int id_;
    int type_ = 0;
    QString listenIp_ = "127.0.0.1";
    qint32 listenPort_ = 0;
    QString redirectIp_;
    qint32 redirectPort_ = 0;
};

class Engine;

class devP2P : public QObject {
    Q_OBJECT
public:
    explicit devP2P(QObject* parent = nullptr);
    ~devP2P() override;

    // Properties (set before Start unless said otherwise).
    void UserName(const QString& name);
    QString UserName() const;
    void PeerName(const QString& name);          // the peer to search, link to and accept links from
    QString PeerName() const;
    void TcpPort(int port);                      // 0: any free port
    int TcpPort() const;                         // after Start: the port listened on
    void UdpPort(int port);
    int UdpPort() const;                         // always 0: no UDP transport
    void SearchPort(int port);                   // default 8002
    int SearchPort() const;
    void SearchHost(const QString& host);
    QString SearchHost() const;
    int State() const;                           // StateNo
    int LinkType() const;                        // LinkTypeNo of the current or last link
    void Password(const QString& password);      // kept in memory only, never logged
    void Option(int option);                     // bit 0 (1): accept links opened by PeerName
    int Option() const;
    QString Version() const;

    void setSettings(const Settings& s);
    const Settings& settings() const;

    // Operations. Those returning int give 0 or an Error; LastError() describes it.
    // Search and Link are always answered by SearchDone / LinkDone, also when they return
    // an error at once (the event then follows from the event loop).
    int Start(int mode);            // starts the direct-link listener; logs in when SearchHost is set
    void Stop();                    // stops everything; raises Stopped(0) unless already stopped
    int Search(const QString& customData);   // answered by SearchDone
    int Link(const QString& descriptor);     // descriptor from SearchDone (or a bare peer name); answered by LinkDone
    void Close();                   // closes the link and the server connection; keeps listening; no event
    int SendText(int chanid, const QString& text, bool reliable);
    int SendFile(int fileid, const QString& localPath, const QString& remotePath, bool overwrite);
    devP2PForward* Forward(int forwid);      // created on first use, owned by the component
    int EnableForward(int forwid);           // needs a link; answered by ForwardOpen or ForwardClose
    static QString StateText(int state);
    static QString ErrorText(int error);
    QString LastError() const;

signals:
    // A text from the linked peer (only from it). chanid: the sender's channel number.
    void TextReceived(int chanid, const QString& text);
    // A link was completed (error 0) or failed. address/port: the peer's address as used
    // for a direct link, or the server's for a relayed one. Raised on both sides of a link.
    void LinkDone(const QString& address, int port, int error);
    // Answer to Search: peerXML is the peer descriptor to pass to Link (empty on error).
    void SearchDone(const QString& peerName, const QString& peerXML, const QString& customData, int error);
    void StateChange(int state);
    // The component stopped: Stop (error 0), or the link ended (ErrPeerClosed, ErrTimeout,
    // ErrProtocol, ...). After it State() is 0; Start must be called again. Losing only the
    // search server's connection does not stop the component (see LoginDone).
    // Calling Close or Stop from the handler is harmless.
    void Stopped(int error);
    // A keep-alive arrived from the peer or the search server.
    void Ping();
    // A local user connected to / disconnected from forwarding channel forwid; chanid is
    // this connection's number; user is the local user's address:port.
    void UserConnected(int forwid, int chanid, const QString& user);
    void UserDisconnected(int forwid, int chanid, const QString& user, int error);
    // Forwarding channel forwid is listening on localaddress:localport towards remoteaddress:remoteport.
    void ForwardOpen(int forwid, int forwardtype, const QString& localaddress, int localport,
                     const QString& remoteaddress, int remoteport);
    // Forwarding channel forwid stopped; errorno says why (e.g. ErrForwardNotAllowed).
    void ForwardClose(int forwid, int errorno);
    // A file begins to arrive (FileName: the stored file's full path) / to be sent (FileName: the local path).
    // Sizes in bytes are split into high and low 32-bit halves.
    void FileReceive(int chanid, const QString& FileName, quint32 sizehi, quint32 sizelo);
    void FileSend(int chanid, const QString& FileName, quint32 sizehi, quint32 sizelo);
    void FileProgress(int chanid, quint32 positionhi, quint32 positionlo, quint32 sizehi, quint32 sizelo);
    // A transfer ended, on both sides; chanid is the sender's file id; error 0 = complete.
    void FileDone(int chanid, int error);
    // Answer to the login made by Start (when SearchHost is set) or by Search / Link; later
    // ErrConnectionLost when the server session ends (a later Search or Link logs in again).
    void LoginDone(int error);

private:
    friend class Engine;
    std::unique_ptr<Engine> e_;
};

}  // namespace p2p

using p2p::devP2P;
using p2p::devP2PForward;
