/*
 * Unit tests for frame encoding and decoding and for two peer text helpers. FrameDecoder is fed
 * bytes with feed and drained with next. next returns Frame once a whole frame is buffered and
 * NeedMore while bytes are short. It returns Empty for a zero length prefix and Oversized for a
 * prefix above the limit given to its constructor. Frames built by encodeFrame, encodeJson and
 * encodeBinary are read back through the decoder, parseJson and splitBinary. The last two tests
 * cover peer name parsing from descriptors and escaping text for line output.
 */
#include "p2p/frame.h"
#include "peer/peer.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace p2p;

namespace {
// Builds a bare 4-byte big-endian length with nothing after it, so a test can announce any length
// without sending a body.
QByteArray lengthOnly(quint32 len) {
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian(len, b.data());
    return b;
}
}  // namespace

TEST(FrameDecoder, SplitsJoinedAndPartialFrames) {
    const QByteArray a = encodeFrame(Msg::Text, "first");
    const QByteArray b = encodeJson(Msg::Search, {{"peer", "bob"}});
    const QByteArray stream = a + b + a;
    // Every way of cutting the stream in two reads gives the same three frames.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        FrameDecoder d;
        QList<Frame> got;
        Frame f;
        // Feeding the first part and draining before feeding the rest shows that a frame split at
        // any byte, including inside its length, is held until complete. Cut 0 and the full size
        // cover feeding everything in one piece.
        d.feed(stream.left(cut));
        while (d.next(f) == FrameDecoder::Result::Frame) got << f;
        d.feed(stream.mid(cut));
        while (d.next(f) == FrameDecoder::Result::Frame) got << f;
        ASSERT_EQ(got.size(), 3) << "cut at " << cut;
        EXPECT_EQ(got[0].body, "first");
        EXPECT_EQ(Msg(got[1].type), Msg::Search);
        EXPECT_EQ(parseJson(got[1].body)->value("peer").toString(), "bob");
        // Nothing may stay buffered once all three frames are taken.
        EXPECT_EQ(d.buffered(), 0);
    }
}

TEST(FrameDecoder, RejectsEmptyAndOversizedFrames) {
    struct Case {
        const char* name;
        QByteArray bytes;
        FrameDecoder::Result want;
    } cases[] = {
        {"zero length", lengthOnly(0), FrameDecoder::Result::Empty},
        {"one over the limit", lengthOnly(1025), FrameDecoder::Result::Oversized},
        {"huge length, no body", lengthOnly(0xffffffffu), FrameDecoder::Result::Oversized},
        {"at the limit, body pending", lengthOnly(1024) + "x", FrameDecoder::Result::NeedMore},
        {"three bytes of length", QByteArray("\0\0\0", 3), FrameDecoder::Result::NeedMore},
    };
    for (const auto& c : cases) {
        // With a limit of 1024, a length of exactly 1024 is accepted and waits for its body, while
        // 1025 is refused before any body arrives.
        FrameDecoder d(1024);
        d.feed(c.bytes);
        Frame f;
        EXPECT_EQ(d.next(f), c.want) << c.name;
    }
}

TEST(FrameDecoder, KeepsMemoryBoundedOverALongStream) {
    FrameDecoder d;
    const QByteArray frame = encodeBinary(Msg::FileData, 7, QByteArray(60000, 'x'));
    Frame f;
    // Each of 200 rounds feeds one 60000-byte frame in two pieces. buffered() being 0 at the end
    // shows consumed frames do not accumulate across rounds.
    for (int i = 0; i < 200; ++i) {
        d.feed(frame.left(100));
        EXPECT_EQ(d.next(f), FrameDecoder::Result::NeedMore);
        d.feed(frame.mid(100));
        ASSERT_EQ(d.next(f), FrameDecoder::Result::Frame);
        quint32 id = 0;
        QByteArray rest;
        // splitBinary recovers the id 7 and the 60000-byte payload that encodeBinary packed into
        // the body.
        ASSERT_TRUE(splitBinary(f.body, id, rest));
        EXPECT_EQ(id, 7u);
        EXPECT_EQ(rest.size(), 60000);
    }
    EXPECT_EQ(d.buffered(), 0);
}

TEST(FrameMessages, MalformedBodiesAreRefused) {
    // A top-level JSON array is refused, just like text that is not JSON and an empty body.
    EXPECT_FALSE(parseJson("not json"));
    EXPECT_FALSE(parseJson("[1,2]"));
    EXPECT_FALSE(parseJson(""));
    quint32 id;
    quint8 flag;
    QByteArray rest;
    // splitBinary fails when the body is shorter than its header: three bytes cannot hold a 32-bit
    // id, and four bytes cannot hold an id plus a one-byte flag.
    EXPECT_FALSE(splitBinary("abc", id, rest));
    EXPECT_FALSE(splitBinary("abcd", id, flag, rest));
}

TEST(PeerDescriptor, NameIsTakenOnlyWhenValid) {
    struct Case {
        QString text, name;
    } cases[] = {
        {makeDescriptor("bob", "10.0.0.1", 4000), "bob"},
        {"bob", "bob"},
        {"  alice.x@p2p  ", "alice.x@p2p"},
        {R"(<peer name="../etc" port="1"/>)", ""},
        {R"(<peer address="1.2.3.4"/>)", ""},
        {"bob smith", ""},
        {"", ""},
        {QString(65, 'a'), ""},
    };
    // A full descriptor or a bare name yields the name, and surrounding spaces are trimmed. A
    // path-like name, a missing name, a space, an empty string or 65 characters all yield an empty
    // string.
    for (const auto& c : cases) EXPECT_EQ(peerNameFromDescriptor(c.text), c.name) << c.text.toStdString();
}

TEST(PeerLines, EscapesRoundTrip) {
    struct Case {
        QString text, line;
    } cases[] = {
        {"plain", "plain"},
        {"a\r\nb", "a\\r\\nb"},
        {"back\\slash", "back\\\\slash"},
        {"\\n literally", "\\\\n literally"},
        {QString::fromUtf8("Rp 10.000 ✓ 日本"), QString::fromUtf8("Rp 10.000 ✓ 日本")},
    };
    // escapeText turns CR and LF into backslash escapes and doubles real backslashes, so a literal
    // backslash-n stays distinct from an escaped newline. Non-ASCII text passes through, and
    // unescapeText must undo every case.
    for (const auto& c : cases) {
        EXPECT_EQ(qovrel_peer::escapeText(c.text), c.line);
        EXPECT_EQ(qovrel_peer::unescapeText(c.line), c.text);
    }
}
