// The message decoder: the JSON body of each message type is checked against what its
// receivers read before any of it is used. Numbers from the wire are doubles in JSON; a
// field that should hold an integer must be a whole number inside the field's range, so
// that no conversion further on can overflow. A message that breaks these rules is
// malformed and closes the connection like any other protocol fault.
#pragma once

#include "frame.h"

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

namespace p2p {

// The largest size a FileOffer can state exactly (JSON numbers are doubles).
inline constexpr qint64 kMaxWireSize = qint64(1) << 53;
// What sizeField gives for a whole number above kMaxWireSize: larger than any file limit.
inline constexpr qint64 kSizeTooLarge = std::numeric_limits<qint64>::max();

// Decodes a frame's body for its type. JSON types give the checked object; binary types
// (texts, file and forwarding data) and empty ones (ping, pong) give an empty object when
// the body is long enough for its fixed part. nullopt: malformed.
std::optional<QJsonObject> decodeMessage(quint8 type, const QByteArray& body);

// Whole number in [lo, hi], or nullopt (not a number, a fraction, out of range).
std::optional<qint64> wholeNumber(const QJsonValue& v, qint64 lo, qint64 hi);

// Accessors for fields decodeMessage has checked: they never convert out of range.
inline quint32 chanField(const QJsonObject& o) { return quint32(o.value("chan").toInteger()); }
inline int intField(const QJsonObject& o, const char* key, int absent) { return o.value(key).toInt(absent); }
// A file size: kSizeTooLarge for a whole number beyond what doubles hold exactly.
qint64 sizeField(const QJsonObject& o);

}  // namespace p2p
