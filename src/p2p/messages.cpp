/*
 * Checks each message body against a per-type table of fields before its receiver reads any of it.
 * decodeMessage lets ping and pong through and demands a minimum fixed part for the binary types.
 * It parses every other body as JSON and walks that type's table. A missing required field, or a
 * present field of the wrong kind, makes the whole message nullopt, while keys the table does not
 * name pass unchecked. fieldOk maps each Kind to a type test or a wholeNumber range, so the
 * header's accessors can convert a checked value without overflow.
 */
#include "messages.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace p2p {

namespace {

// The numeric kinds differ only in the range that fieldOk checks.
enum class Kind { Text, Flag, Int, Port, Channel, Owner, FileId, Size };

// One entry of a message table: a required field must be present, and an optional one is checked
// only when it is present.
struct Field {
    const char* key;
    Kind kind;
    bool required = false;
};

// The range of Kind::Int, so that a checked value fits an int: 2147483648 is refused.
constexpr qint64 kIntMin = std::numeric_limits<qint32>::min();
constexpr qint64 kIntMax = std::numeric_limits<qint32>::max();

bool fieldOk(const QJsonValue& v, Kind kind) {
    switch (kind) {
    case Kind::Text: return v.isString();
    case Kind::Flag: return v.isBool();
    case Kind::Int: return wholeNumber(v, kIntMin, kIntMax).has_value();
    case Kind::Port: return wholeNumber(v, 0, 65535).has_value();
    // Channel spans the whole quint32 range, so chanField's quint32 conversion of a checked value
    // is exact.
    case Kind::Channel: return wholeNumber(v, 0, std::numeric_limits<quint32>::max()).has_value();
    case Kind::Owner: return wholeNumber(v, 0, 1).has_value();
    case Kind::FileId: return wholeNumber(v, 0, kIntMax).has_value();
    case Kind::Size:
        // Any whole number of bytes that is not negative; beyond kMaxWireSize it reads as
        // "too large", which the receiver refuses as such.
        return v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() >= 0 &&
               std::floor(v.toDouble()) == v.toDouble();
    }
    return false;
}

// The fields each JSON message carries. Absent optional fields take the receiver's default.
const std::initializer_list<Field>* schema(Msg type) {
    using K = Kind;
    // The tables are function-local statics, built once and alive for the whole run, so the
    // returned pointers stay valid. Types with the same layout share one table: RelayCall and
    // LinkUp both use linkOnly.
    static const std::initializer_list<Field> hello{{"proto", K::Text, true}, {"version", K::Int, true}, {"agent", K::Text}};
    static const std::initializer_list<Field> error{{"code", K::Int}, {"message", K::Text}};
    static const std::initializer_list<Field> bye{{"code", K::Int}};
    static const std::initializer_list<Field> login{{"user", K::Text, true}, {"password", K::Text, true},
                                                    {"port", K::Port},        {"fingerprint", K::Text},
                                                    {"address", K::Text}};
    // LoginOk has no fields, but its body must still yield an object from parseJson.
    static const std::initializer_list<Field> none{};
    static const std::initializer_list<Field> search{{"peer", K::Text, true}, {"custom", K::Text}};
    static const std::initializer_list<Field> searchResult{
        {"peer", K::Text}, {"descriptor", K::Text}, {"custom", K::Text}, {"code", K::Int}};
    static const std::initializer_list<Field> linkReq{{"peer", K::Text, true}, {"relay", K::Flag}};
    static const std::initializer_list<Field> linkGrant{{"link", K::Text},    {"peer", K::Text},        {"secret", K::Text},
                                                        {"address", K::Text}, {"port", K::Port},        {"fingerprint", K::Text},
                                                        {"relay", K::Flag},   {"code", K::Int}};
    static const std::initializer_list<Field> linkOffer{{"link", K::Text, true}, {"peer", K::Text, true}, {"secret", K::Text, true}};
    static const std::initializer_list<Field> relayJoin{{"link", K::Text, true}, {"secret", K::Text, true}, {"role", K::Text, true}};
    static const std::initializer_list<Field> relayReady{{"peer", K::Text, true}};
    static const std::initializer_list<Field> linkOnly{{"link", K::Text, true}};
    static const std::initializer_list<Field> linkRefuse{{"link", K::Text, true}, {"code", K::Int}};
    static const std::initializer_list<Field> auth{{"link", K::Text, true}, {"secret", K::Text, true}, {"user", K::Text, true}};
    static const std::initializer_list<Field> authOk{{"user", K::Text, true}};
    static const std::initializer_list<Field> fileOffer{
        {"file", K::FileId, true}, {"name", K::Text, true}, {"size", K::Size, true}, {"overwrite", K::Flag}};
    static const std::initializer_list<Field> fileOnly{{"file", K::FileId, true}};
    static const std::initializer_list<Field> fileCode{{"file", K::FileId, true}, {"code", K::Int}};
    static const std::initializer_list<Field> fwdAnnounce{{"forw", K::Int, true}, {"host", K::Text, true}, {"port", K::Port, true}};
    static const std::initializer_list<Field> fwdOnly{{"forw", K::Int, true}};
    static const std::initializer_list<Field> fwdRefuse{{"forw", K::Int, true}, {"code", K::Int}};
    static const std::initializer_list<Field> fwdOpen{
        {"forw", K::Int, true}, {"chan", K::Channel, true}, {"host", K::Text, true}, {"port", K::Port, true}};
    static const std::initializer_list<Field> fwdOpened{{"chan", K::Channel, true}};
    static const std::initializer_list<Field> fwdClose{{"chan", K::Channel, true}, {"owner", K::Owner, true}, {"code", K::Int}};
    switch (type) {
    case Msg::Hello: return &hello;
    case Msg::Error: return &error;
    case Msg::Bye: return &bye;
    case Msg::Login: return &login;
    case Msg::LoginOk: return &none;
    case Msg::Search: return &search;
    case Msg::SearchResult: return &searchResult;
    case Msg::LinkReq: return &linkReq;
    case Msg::LinkGrant: return &linkGrant;
    case Msg::LinkOffer: return &linkOffer;
    case Msg::RelayJoin: return &relayJoin;
    case Msg::RelayReady: return &relayReady;
    case Msg::RelayCall: return &linkOnly;
    case Msg::LinkRefuse: return &linkRefuse;
    case Msg::LinkUp: return &linkOnly;
    case Msg::Auth: return &auth;
    case Msg::AuthOk: return &authOk;
    case Msg::FileOffer: return &fileOffer;
    case Msg::FileAccept: return &fileOnly;
    case Msg::FileEnd: return &fileCode;
    case Msg::FileDoneMsg: return &fileCode;
    case Msg::FwdAnnounce: return &fwdAnnounce;
    case Msg::FwdAccept: return &fwdOnly;
    case Msg::FwdRefuse: return &fwdRefuse;
    case Msg::FwdOpen: return &fwdOpen;
    case Msg::FwdOpened: return &fwdOpened;
    case Msg::FwdCloseMsg: return &fwdClose;
    default: return nullptr;
    }
}

}  // namespace

// With lo 0 and hi 65535: 443.0 gives 443, 443.5 fails the floor test, 65536 fails the upper
// bound, and a string fails isDouble.
std::optional<qint64> wholeNumber(const QJsonValue& v, qint64 lo, qint64 hi) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // Compared as doubles first: only a value known to be in range is converted.
    if (!std::isfinite(d) || std::floor(d) != d || d < double(lo) || d > double(hi)) return std::nullopt;
    const qint64 n = qint64(d);
    if (n < lo || n > hi) return std::nullopt;  // hi near 2^63 rounds up as a double
    return n;
}

qint64 sizeField(const QJsonObject& o) {
    const double d = o.value("size").toDouble(-1);
    // Written as !(d >= 0) so that a negative value and a NaN both return -1.
    if (!(d >= 0)) return -1;
    if (d > double(kMaxWireSize)) return kSizeTooLarge;
    return qint64(d);
}

// Binary and empty types are decided before any JSON parsing, by body length alone except for
// FwdData. A Text body of 3 bytes is malformed, and one of 4 bytes passes with an empty object. A
// FwdData body of 5 bytes passes when its fifth byte is 0 or 1 and fails when it is 2.
std::optional<QJsonObject> decodeMessage(quint8 type, const QByteArray& body) {
    switch (Msg(type)) {
    case Msg::PingMsg:
    case Msg::Pong: return QJsonObject{};
    case Msg::Text:
    case Msg::FileData:
        if (body.size() < 4) return std::nullopt;
        return QJsonObject{};
    case Msg::FwdData:
        if (body.size() < 5 || quint8(body[4]) > 1) return std::nullopt;
        return QJsonObject{};
    default: break;
    }
    auto obj = parseJson(body);
    if (!obj) return std::nullopt;
    const auto* fields = schema(Msg(type));
    if (!fields) return obj;  // an unknown type: the receiver refuses it as such
    // Fields are looked up by exact key, and the first failing field ends the check.
    for (const Field& f : *fields) {
        const auto it = obj->constFind(QLatin1StringView(f.key));
        if (it == obj->constEnd()) {
            if (f.required) return std::nullopt;
            continue;
        }
        if (!fieldOk(*it, f.kind)) return std::nullopt;
    }
    return obj;
}

}  // namespace p2p
