// A peer that logs in properly and then misbehaves on the link it was granted.
#include "support.h"

#include <QtEndian>

using namespace p2p;
using namespace p2ptest;

class HostilePeerTest : public LinkTest {
protected:
    // Logs in as alice on `control`, asks for a link to bob and opens the direct connection
    // on `link`, authenticated with the granted secret.
    void linkRaw(RawClient& control, RawClient& link) {
        ASSERT_TRUE(control.open(server_->port()));
        control.hello();
        control.send(encodeJson(Msg::Login, {{"user", "alice"}, {"password", "alice-secret"}, {"port", 0}}));
        auto ok = control.next();
        ASSERT_TRUE(ok && Msg(ok->type) == Msg::LoginOk);
        control.send(encodeJson(Msg::LinkReq, {{"peer", "bob"}}));
        std::optional<Frame> grant;
        // Other frames may arrive before the grant, so frames are skipped until LinkGrant appears
        // or next() returns nothing.
        do grant = control.next();
        while (grant && Msg(grant->type) != Msg::LinkGrant);
        ASSERT_TRUE(grant);
        const QJsonObject g = *parseJson(grant->body);
        ASSERT_EQ(g.value("code").toInt(), 0);
        // The grant carries the address, port, link id and secret used for the direct connection.
        ASSERT_TRUE(link.openUnverified(g.value("address").toString(), quint16(g.value("port").toInt())));
        link.hello();
        // Auth repeats the link id and secret from the grant together with the user name.
        link.send(encodeJson(Msg::Auth, {{"link", g.value("link")}, {"secret", g.value("secret")}, {"user", "alice"}}));
        auto authOk = link.next();
        ASSERT_TRUE(authOk && Msg(authOk->type) == Msg::AuthOk);
    }
};

TEST_F(HostilePeerTest, BadFramesOnTheLinkEndItWithTheReasonAndTheComponentGoesOn) {
    QByteArray hugeLength(4, Qt::Uninitialized);
    // A length prefix far above any frame limit, with no body after it.
    qToBigEndian<quint32>(0x10000000, hugeLength.data());
    struct Case {
        const char* name;
        QByteArray bytes;
        int error;
    } cases[] = {
        {"oversized frame", hugeLength, ErrFrameTooLarge},
        {"malformed json", encodeFrame(Msg::FileOffer, "{\"file\":"), ErrProtocol},
        {"short text frame", encodeFrame(Msg::Text, "ab"), ErrProtocol},
        {"unknown type", encodeFrame(Msg(200), "{}"), ErrProtocol},
        {"empty frame", QByteArray(4, '\0'), ErrProtocol},
        {"channel number out of range",
         encodeJson(Msg::FwdOpen, {{"forw", 1}, {"chan", 1e30}, {"host", "127.0.0.1"}, {"port", 80}}), ErrProtocol},
        {"negative file size", encodeJson(Msg::FileOffer, {{"file", 1}, {"name", "x"}, {"size", -1}}), ErrProtocol},
    };
    // Each case gets a fresh bob and a fresh link, since every bad frame is expected to stop bob.
    // The cases cover an oversized length, truncated JSON, a too-short text frame, unknown type
    // 200, a zero-length frame, channel number 1e30 and a negative file size.
    for (const auto& c : cases) {
        auto bob = peer("bob", "alice");
        QSignalSpy linked(bob.get(), &devP2P::LinkDone), stopped(bob.get(), &devP2P::Stopped),
            texts(bob.get(), &devP2P::TextReceived);
        RawClient control, link;
        linkRaw(control, link);
        ASSERT_TRUE(waitCount(linked)) << c.name;
        EXPECT_EQ(linked[0][2].toInt(), 0);
        // A valid text goes first so the test can show that frames received before the fault are
        // still delivered.
        link.send(encodeBinary(Msg::Text, 1, "fine so far"));
        link.send(c.bytes);
        ASSERT_TRUE(waitCount(stopped)) << c.name;
        // Stopped's first argument carries the case's code: ErrFrameTooLarge for the huge length
        // and ErrProtocol for every other case.
        EXPECT_EQ(stopped[0][0].toInt(), c.error) << c.name;
        EXPECT_FALSE(bob->LastError().isEmpty());
        ASSERT_EQ(texts.count(), 1) << c.name;  // what came before the fault was delivered
        EXPECT_TRUE(link.waitClosed()) << c.name;
        EXPECT_EQ(bob->State(), StateStopped);
    }
}

TEST_F(HostilePeerTest, AWrongSecretOnTheDirectListenerIsRefused) {
    auto bob = peer("bob", "alice");
    QSignalSpy linked(bob.get(), &devP2P::LinkDone);
    RawClient control;
    ASSERT_TRUE(control.open(server_->port()));
    control.hello();
    control.send(encodeJson(Msg::Login, {{"user", "alice"}, {"password", "alice-secret"}, {"port", 0}}));
    ASSERT_TRUE(control.next());
    control.send(encodeJson(Msg::LinkReq, {{"peer", "bob"}}));
    auto grant = control.next();
    ASSERT_TRUE(grant && Msg(grant->type) == Msg::LinkGrant);
    const QJsonObject g = *parseJson(grant->body);
    struct Case {
        const char* name;
        QString link, secret, user;
    } cases[] = {
        {"wrong secret", g.value("link").toString(), QString(64, '0'), "alice"},
        {"someone else", g.value("link").toString(), g.value("secret").toString(), "carol"},
    };
    // Two refusals of the same granted link: a secret of 64 zero characters, and the right secret
    // presented as carol instead of alice. Each must get an Error frame and a closed connection.
    for (const auto& c : cases) {
        RawClient link;
        // The raw client connects straight to bob's listening port rather than to the grant's
        // address.
        ASSERT_TRUE(link.openUnverified("127.0.0.1", quint16(bob->TcpPort())));
        link.hello();
        link.send(encodeJson(Msg::Auth, {{"link", c.link}, {"secret", c.secret}, {"user", c.user}}));
        auto f = link.next();
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(Msg(f->type), Msg::Error) << c.name;
        EXPECT_TRUE(link.waitClosed()) << c.name;
    }
    // Neither attempt may complete a link, so LinkDone is never raised and bob stays below
    // StateLinked.
    EXPECT_EQ(linked.count(), 0);
    EXPECT_LT(bob->State(), StateLinked);
}

TEST_F(HostilePeerTest, ASilentLinkEndsAfterTheIdleTimeout) {
    // With a 300 ms idle timeout and a 60 s ping interval, no ping keeps the link busy, so the
    // silent raw client is cut with ErrTimeout.
    auto bob = peer("bob", "alice", [](Settings& s) { s.idleTimeoutMs = 300; s.pingIntervalMs = 60000; });
    QSignalSpy linked(bob.get(), &devP2P::LinkDone), stopped(bob.get(), &devP2P::Stopped);
    RawClient control, link;
    linkRaw(control, link);  // and then says nothing
    ASSERT_TRUE(waitCount(linked));
    ASSERT_TRUE(waitCount(stopped));
    EXPECT_EQ(stopped[0][0].toInt(), ErrTimeout);
}

TEST_F(HostilePeerTest, AHugeFileSizeIsRefusedAsTooLargeAndTheLinkGoesOn) {
    // fileFolder points at the fixture's temporary directory.
    auto bob = peer("bob", "alice", [this](Settings& s) { s.fileFolder = tmp_.path(); });
    QSignalSpy linked(bob.get(), &devP2P::LinkDone), texts(bob.get(), &devP2P::TextReceived);
    RawClient control, link;
    linkRaw(control, link);
    ASSERT_TRUE(waitCount(linked));
    // No file can be 1e30 bytes. bob must answer with FileDoneMsg carrying ErrFileTooLarge instead
    // of stopping, and a later text still has to arrive.
    link.send(encodeJson(Msg::FileOffer, {{"file", 7}, {"name", "huge.bin"}, {"size", 1e30}}));
    auto answer = link.next();
    ASSERT_TRUE(answer);
    ASSERT_EQ(Msg(answer->type), Msg::FileDoneMsg);
    EXPECT_EQ(parseJson(answer->body)->value("code").toInt(), ErrFileTooLarge);
    link.send(encodeBinary(Msg::Text, 1, "still here"));
    EXPECT_TRUE(waitCount(texts));
    EXPECT_EQ(bob->State(), StateLinked);
}

TEST_F(HostilePeerTest, PingsFasterThanKeepAliveGetNoMoreAnswersThanKeepAliveNeeds) {
    auto bob = peer("bob", "alice");
    QSignalSpy linked(bob.get(), &devP2P::LinkDone), pings(bob.get(), &devP2P::Ping), texts(bob.get(), &devP2P::TextReceived);
    RawClient control, link;
    linkRaw(control, link);
    ASSERT_TRUE(waitCount(linked));
    // The raw client stops reading so bob's answers are not drained. Then 5000 pings go out in one
    // write, followed by a text that marks the end of the burst.
    link.stopReading();
    QByteArray flood;
    for (int i = 0; i < 5000; ++i) flood += encodeFrame(Msg::PingMsg, {});
    link.send(flood + encodeBinary(Msg::Text, 1, "end"));
    ASSERT_TRUE(waitCount(texts));
    EXPECT_LT(pings.count(), 50);  // a burst and a few per second, not one pong per ping
    EXPECT_EQ(bob->State(), StateLinked);
}
