// The public face of the link component: properties and operations hand over to the engine.
#include "devp2p.h"

#include "engine.h"

namespace p2p {

// ---- devP2P -------------------------------------------------------------------------------

devP2P::devP2P(QObject* parent) : QObject(parent), e_(std::make_unique<Engine>(this)) {}
// Defined here, where Engine is complete, because destroying the unique_ptr<Engine> needs its full
// type.
devP2P::~devP2P() = default;

// Names are stored trimmed, so the getters return the trimmed form.
void devP2P::UserName(const QString& name) { e_->user_ = name.trimmed(); }
QString devP2P::UserName() const { return e_->user_; }
void devP2P::PeerName(const QString& name) { e_->peer_ = name.trimmed(); }
QString devP2P::PeerName() const { return e_->peer_; }
void devP2P::TcpPort(int port) { e_->wantedTcpPort_ = port; }
// While the listener exists this is the port actually bound, so a Start with port 0 reports the
// chosen one. Before that, it is the requested port.
int devP2P::TcpPort() const { return e_->listener_ ? e_->tcpPort_ : e_->wantedTcpPort_; }
void devP2P::UdpPort(int port) { e_->udpPort_ = port; }
// The stored UDP port shows only before the listener exists; afterwards the getter returns 0.
int devP2P::UdpPort() const { return e_->listener_ ? 0 : e_->udpPort_; }
void devP2P::SearchPort(int port) { e_->searchPort_ = port; }
int devP2P::SearchPort() const { return e_->searchPort_; }
void devP2P::SearchHost(const QString& host) { e_->searchHost_ = host.trimmed(); }
QString devP2P::SearchHost() const { return e_->searchHost_; }
int devP2P::State() const { return e_->state_; }
int devP2P::LinkType() const { return e_->linkType_; }
// There is no getter: the password is only written into the engine.
void devP2P::Password(const QString& password) { e_->password_ = password; }
void devP2P::Option(int option) { e_->option_ = option; }
int devP2P::Option() const { return e_->option_; }
// The protocol number comes from kProtocolVersion in the engine's header.
QString devP2P::Version() const { return QString("qovrel-p2p 1.0 (link protocol %1)").arg(kProtocolVersion); }
// The whole Settings is copied in; settings() returns a reference into the engine, valid while
// this object lives.
void devP2P::setSettings(const Settings& s) { e_->st_ = s; }
const Settings& devP2P::settings() const { return e_->st_; }

// The mode goes to the engine unchanged, and its error number is returned as is.
int devP2P::Start(int mode) { return e_->start(mode); }
void devP2P::Stop() { e_->fullStop(ErrNone); }
// A refused Search or Link is also answered by its event, so that a caller driven by the
// events (retrying from the answer) never waits for an answer that will not come.
int devP2P::Search(const QString& customData) {
    const int e = e_->search(customData);
    // The event is queued, so a handler that retries runs after Search has returned rather than
    // inside it. peer is captured now, so the event names the peer that was searched even if
    // PeerName changes before the loop runs; the descriptor is empty.
    if (e)
        QMetaObject::invokeMethod(this, [this, peer = e_->peer_, customData, e] { emit SearchDone(peer, {}, customData, e); },
                                  Qt::QueuedConnection);
    return e;
}
int devP2P::Link(const QString& descriptor) {
    const int e = e_->linkTo(descriptor);
    // A refused Link likewise yields a queued LinkDone with an empty address and port 0.
    if (e) QMetaObject::invokeMethod(this, [this, e] { emit LinkDone({}, 0, e); }, Qt::QueuedConnection);
    return e;
}
void devP2P::Close() { e_->closeConnections(); }
// The reliable flag is ignored, so every text takes the same path.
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
    // States 0 to 4 have their own texts; any number from 5 up reads Linked, and anything else,
    // such as -1, reads Unknown state.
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
    // Numbers outside the table keep their value in the text: 99 gives "Unknown error 99".
    default: return QString("Unknown error %1").arg(error);
    }
}

}  // namespace p2p
