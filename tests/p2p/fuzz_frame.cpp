// libFuzzer target: arbitrary bytes through the frame decoder and the message parsers.
// A fault is a crash, a sanitizer report or a frame that breaks the decoder's own rules.
#include "p2p/frame.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace p2p;
    // The first byte picks how the input is cut into reads, as a network would.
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
            (void)parseJson(f.body);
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
