// libFuzzer target: arbitrary bytes through the frame decoder and the message decoder.
// A fault is a crash, a sanitizer report, a frame that breaks the decoder's own rules or a
// message the decoder accepts whose numbers do not convert exactly.
#include "p2p/frame.h"
#include "p2p/messages.h"

#include <cmath>
#include <cstdlib>

namespace {

using namespace p2p;

// What the receivers of each type rely on once decodeMessage has accepted a body: the
// numbers they convert are whole and in range.
void checkAccepted(quint8 type, const QJsonObject& o) {
    const auto whole = [&](const char* key, double lo, double hi) {
        if (!o.contains(QLatin1StringView(key))) return;
        const double d = o.value(QLatin1StringView(key)).toDouble(NAN);
        if (!(d >= lo && d <= hi) || std::floor(d) != d) std::abort();
    };
    constexpr double kInt32Min = -2147483648.0, kInt32Max = 2147483647.0;
    switch (Msg(type)) {
    case Msg::Hello: whole("version", kInt32Min, kInt32Max); break;
    case Msg::Login: whole("port", 0, 65535); break;
    case Msg::LinkGrant: whole("port", 0, 65535); break;
    case Msg::FileOffer: {
        whole("file", 0, kInt32Max);
        const qint64 size = sizeField(o);
        if (size < 0 || (size != kSizeTooLarge && double(size) != o.value("size").toDouble())) std::abort();
        break;
    }
    case Msg::FileAccept:
    case Msg::FileEnd:
    case Msg::FileDoneMsg: whole("file", 0, kInt32Max); break;
    case Msg::FwdAnnounce: whole("forw", kInt32Min, kInt32Max); whole("port", 0, 65535); break;
    case Msg::FwdAccept:
    case Msg::FwdRefuse: whole("forw", kInt32Min, kInt32Max); break;
    case Msg::FwdOpen:
        whole("forw", kInt32Min, kInt32Max);
        whole("port", 0, 65535);
        [[fallthrough]];
    case Msg::FwdOpened:
    case Msg::FwdCloseMsg:
        if (Msg(type) == Msg::FwdCloseMsg) whole("owner", 0, 1);
        if (double(chanField(o)) != o.value("chan").toDouble()) std::abort();
        break;
    default: break;
    }
    switch (Msg(type)) {
    case Msg::Error:
    case Msg::Bye:
    case Msg::SearchResult:
    case Msg::LinkGrant:
    case Msg::LinkRefuse:
    case Msg::FileEnd:
    case Msg::FileDoneMsg:
    case Msg::FwdRefuse:
    case Msg::FwdCloseMsg: whole("code", kInt32Min, kInt32Max); break;
    default: break;
    }
}

void decodeAndCheck(quint8 type, const QByteArray& body) {
    if (const auto o = decodeMessage(type, body)) checkAccepted(type, *o);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs whose first byte is odd go straight to the message decoder (second byte: the
    // type), so that the JSON bodies are reached without first guessing a frame length.
    if (size >= 2 && (data[0] & 1)) {
        decodeAndCheck(data[1], QByteArray(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2)));
        return 0;
    }
    // Otherwise the first byte picks how the input is cut into reads, as a network would.
    const size_t step = size ? 1 + data[0] % 64 : 1;
    FrameDecoder dec(4096);
    Frame f;
    for (size_t off = size ? 1 : 0; off < size; off += step) {
        dec.feed(reinterpret_cast<const char*>(data) + off, qsizetype(std::min(step, size - off)));
        for (;;) {
            const auto r = dec.next(f);
            if (r != FrameDecoder::Result::Frame) {
                if (r != FrameDecoder::Result::NeedMore) return 0;  // the connection would close
                break;
            }
            if (f.body.size() + 1 > 4096) std::abort();
            decodeAndCheck(f.type, f.body);
            quint32 id = 0;
            quint8 flag = 0;
            QByteArray rest;
            (void)splitBinary(f.body, id, rest);
            (void)splitBinary(f.body, id, flag, rest);
            // What the encoder makes, the decoder gives back unchanged.
            FrameDecoder again(4096);
            again.feed(encodeFrame(Msg(f.type), f.body));
            Frame g;
            if (again.next(g) != FrameDecoder::Result::Frame || g.type != f.type || g.body != f.body) std::abort();
        }
    }
    (void)peerNameFromDescriptor(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
