/*
 * Builds and reads the link protocol's frames: a 4-byte big-endian length covering a type byte
 * plus the body. Bodies are either compact JSON objects or binary data that begins with a
 * big-endian u32 id, optionally followed by a flag byte. Names are checked here, and peer
 * descriptors are built and read. FrameDecoder collects raw bytes, and the caller calls next()
 * repeatedly until it returns NeedMore.
 */
#include "frame.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QtEndian>

namespace p2p {

QByteArray encodeFrame(Msg type, const QByteArray& body) {
    QByteArray out;
    out.reserve(5 + body.size());
    // The length counts the type byte plus the body. A 10-byte body gives length 11 and a 15-byte
    // frame, and an empty body gives length 1, never 0.
    const quint32 len = quint32(body.size() + 1);
    char hdr[5];
    qToBigEndian(len, hdr);
    hdr[4] = char(quint8(type));
    out.append(hdr, 5);
    out.append(body);
    return out;
}

QByteArray encodeJson(Msg type, const QJsonObject& obj) {
    return encodeFrame(type, QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

QByteArray encodeBinary(Msg type, quint32 id, const QByteArray& data) {
    QByteArray body(4, Qt::Uninitialized);
    // The id takes the first 4 bytes big-endian, so id 1 is written as 00 00 00 01 before the
    // data.
    qToBigEndian(id, body.data());
    body.append(data);
    return encodeFrame(type, body);
}

QByteArray encodeBinary(Msg type, quint32 id, quint8 flag, const QByteArray& data) {
    QByteArray body(5, Qt::Uninitialized);
    qToBigEndian(id, body.data());
    body[4] = char(flag);
    body.append(data);
    return encodeFrame(type, body);
}

std::optional<QJsonObject> parseJson(const QByteArray& body) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    // Invalid JSON and top-level arrays or scalars all give nullopt.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

bool splitBinary(const QByteArray& body, quint32& id, QByteArray& rest) {
    // Bodies that are too short are rejected, leaving id and rest untouched.
    if (body.size() < 4) return false;
    id = qFromBigEndian<quint32>(body.constData());
    rest = body.mid(4);
    return true;
}

bool splitBinary(const QByteArray& body, quint32& id, quint8& flag, QByteArray& rest) {
    if (body.size() < 5) return false;
    id = qFromBigEndian<quint32>(body.constData());
    flag = quint8(body[4]);
    rest = body.mid(5);
    return true;
}

bool validName(const QString& name) {
    static const QRegularExpression valid(R"(^[A-Za-z0-9._@-]{1,64}$)");
    return valid.match(name).hasMatch();
}

QString makeDescriptor(const QString& name, const QString& address, int port) {
    // The name and address are HTML-escaped so a quote cannot end an attribute. The second arg()
    // fills %3 with the port.
    return QString(R"(<peer name="%1" address="%2" port="%3"/>)")
        .arg(name.toHtmlEscaped(), address.toHtmlEscaped())
        .arg(port);
}

QString peerNameFromDescriptor(const QString& descriptor) {
    const QString d = descriptor.trimmed();
    static const QRegularExpression nameAttr(QStringLiteral(R"re(\bname\s*=\s*"([^"]*)")re"));
    QString name = d;
    // Text starting with '<' is read as a descriptor and its name attribute is taken. Anything
    // else is taken as a bare name. For example, "  alice " gives "alice", and a descriptor with
    // no name gives an empty string.
    if (d.startsWith('<')) {
        const auto m = nameAttr.match(d);
        name = m.hasMatch() ? m.captured(1) : QString();
    }
    return validName(name) ? name : QString();
}

FrameDecoder::Result FrameDecoder::next(Frame& out) {
    const qsizetype avail = buf_.size() - pos_;
    if (avail < 4) return Result::NeedMore;
    const quint32 len = qFromBigEndian<quint32>(buf_.constData() + pos_);
    if (len == 0) return Result::Empty;
    // The length is checked before the whole frame arrives, so an oversized frame is reported
    // without being buffered.
    if (len > max_) return Result::Oversized;
    if (avail - 4 < qsizetype(len)) return Result::NeedMore;
    out.type = quint8(buf_[pos_ + 4]);
    // The body is len minus 1 bytes, since the type byte is part of the length.
    out.body = buf_.mid(pos_ + 5, qsizetype(len) - 1);
    pos_ += 4 + qsizetype(len);
    // Drop consumed bytes once they dominate the buffer, so it does not grow without end.
    if (pos_ > 65536 && pos_ * 2 > buf_.size()) {
        buf_.remove(0, pos_);
        pos_ = 0;
    } else if (pos_ == buf_.size()) {
        buf_.clear();
        pos_ = 0;
    }
    return Result::Frame;
}

}  // namespace p2p
