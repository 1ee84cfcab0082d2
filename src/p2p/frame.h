// Frames of the link protocol: a 4-byte big-endian length, then that many bytes made of
// a 1-byte message type and the body. A length of 0 or above the limit is a fault that
// closes the connection.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace p2p {

inline constexpr char kProtocolName[] = "qovrel-link";
inline constexpr int kProtocolVersion = 1;
inline constexpr quint32 kDefaultMaxFrame = 1u << 20;   // bytes after the length field
inline constexpr int kChunkBytes = 60 * 1024;            // file and forwarding data per frame

enum class Msg : quint8 {
    Hello = 1,        // json {proto, version, agent}
    Error = 2,        // json {code, message}
    PingMsg = 3,      // empty
    Pong = 4,         // empty
    Bye = 5,          // json {code}

    Login = 10,       // json {user, password, port, fingerprint, address}
    LoginOk = 11,     // json {}
    Search = 12,      // json {peer, custom}
    SearchResult = 13,// json {peer, descriptor, custom, code}
    LinkReq = 14,     // json {peer, relay}
    LinkGrant = 15,   // json {link, peer, secret, address, port, fingerprint, relay, code}
    LinkOffer = 16,   // json {link, peer, secret}
    RelayJoin = 17,   // json {link, secret, role}
    RelayReady = 18,  // json {peer}
    RelayCall = 19,   // json {link}
    LinkRefuse = 20,  // json {link, code}
    LinkUp = 21,      // json {link}

    Auth = 30,        // json {link, secret, user}
    AuthOk = 31,      // json {user}

    Text = 40,        // u32 chanid, UTF-8 text
    FileOffer = 41,   // json {file, name, size, overwrite}
    FileAccept = 42,  // json {file}
    FileData = 43,    // u32 file, bytes
    FileEnd = 44,     // json {file}
    FileDoneMsg = 45, // json {file, code}

    FwdAnnounce = 50, // json {forw, host, port}
    FwdAccept = 51,   // json {forw}
    FwdRefuse = 52,   // json {forw, code}
    FwdOpen = 53,     // json {forw, chan, host, port}
    FwdOpened = 54,   // json {chan}
    FwdData = 55,     // u32 chan, u8 owner (0: the sender allocated chan, 1: the receiver did), bytes
    FwdCloseMsg = 56, // json {chan, owner, code}
};

struct Frame {
    quint8 type = 0;
    QByteArray body;
};

QByteArray encodeFrame(Msg type, const QByteArray& body);
QByteArray encodeJson(Msg type, const QJsonObject& obj);
QByteArray encodeBinary(Msg type, quint32 id, const QByteArray& data);
QByteArray encodeBinary(Msg type, quint32 id, quint8 flag, const QByteArray& data);

// Parses a body that must hold one JSON object; nullopt when it does not.
std::optional<QJsonObject> parseJson(const QByteArray& body);
// Splits a binary body: leading u32 (and optional u8), then the rest.
bool splitBinary(const QByteArray& body, quint32& id, QByteArray& rest);
bool splitBinary(const QByteArray& body, quint32& id, quint8& flag, QByteArray& rest);

// User and peer names: 1 to 64 of A-Z a-z 0-9 . _ @ -
bool validName(const QString& name);
// The peer descriptor the search server hands out, and the name in it. Link() also
// accepts a bare name; an empty result means the text names no valid peer.
QString makeDescriptor(const QString& name, const QString& address, int port);
QString peerNameFromDescriptor(const QString& descriptor);

// Incremental decoder: feed bytes as they arrive, take whole frames out.
class FrameDecoder {
public:
    explicit FrameDecoder(quint32 maxFrame = kDefaultMaxFrame) : max_(maxFrame) {}
    void feed(const char* data, qsizetype n) { buf_.append(data, n); }
    void feed(const QByteArray& data) { buf_.append(data); }
    enum class Result { Frame, NeedMore, Oversized, Empty };
    // Takes the next frame out of the buffer. After Oversized or Empty the stream is
    // unusable and the caller must close the connection.
    Result next(Frame& out);
    qsizetype buffered() const { return buf_.size() - pos_; }
    quint32 maxFrame() const { return max_; }
    void setMaxFrame(quint32 maxFrame) { max_ = maxFrame; }

private:
    QByteArray buf_;
    qsizetype pos_ = 0;
    quint32 max_;
};

}  // namespace p2p
