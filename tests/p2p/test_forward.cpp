/*
 * Tests port forwarding over a peer link. bob is started with a list of host:port targets it may
 * forward to. alice sets up forward channel 1 to listen on loopback and redirect to one of those
 * targets. Each test then drives TCP clients through alice's listening port. EchoServer supplies a
 * local target that returns whatever it receives, so data crossing the link can be compared byte
 * for byte. linkWith must run before channel, because channel uses the alice_ that linkWith
 * creates, and EnableForward is the call that makes the channel listen.
 */
#include "support.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace p2p;
using namespace p2ptest;

namespace {
// Sends back whatever it receives.
class EchoServer : public QTcpServer {
public:
    // Port 0 lets the system pick a free loopback port; tests read it with serverPort() to build
    // the allowed target string.
    EchoServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes every pending connection each time the signal fires, since several can queue
            // before the handler runs; each socket echoes all it reads and deletes itself after
            // disconnecting.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
};
}  // namespace

class ForwardTest : public LinkTest {
protected:
    // Creates bob with the given targets and then applies bobSettings, so a test can change more
    // fields. It then creates alice and links the two. bob's settings decide which targets a
    // channel may reach.
    void linkWith(const QStringList& bobTargets, const std::function<void(Settings&)>& bobSettings = {}) {
        bob_ = peer("bob", "alice", [&](Settings& s) {
            s.forwardTargets = bobTargets;
            if (bobSettings) bobSettings(s);
        });
        alice_ = peer("alice", "bob");
        link(*alice_, *bob_);
    }
    // Sets up forward 1 on alice to listen on loopback port 0 and redirect to ip:port. The real
    // port is assigned on EnableForward and read back later through ListenPort.
    devP2PForward* channel(const QString& ip, int port) {
        devP2PForward* f = alice_->Forward(1);
        f->Type(0);
        f->ListenIP("127.0.0.1");
        f->ListenPort(0);
        f->RedirectIP(ip);
        f->RedirectPort(port);
        return f;
    }
    std::unique_ptr<devP2P> alice_, bob_;
};

TEST_F(ForwardTest, ChannelCarriesAConnectionToAnAllowedTarget) {
    EchoServer echo;
    const QString target = QString("127.0.0.1:%1").arg(echo.serverPort());
    linkWith({target});
    devP2PForward* f = channel("127.0.0.1", echo.serverPort());
    QSignalSpy open(alice_.get(), &devP2P::ForwardOpen), user(alice_.get(), &devP2P::UserConnected),
        gone(alice_.get(), &devP2P::UserDisconnected);
    ASSERT_EQ(alice_->EnableForward(1), 0) << alice_->LastError().toStdString();
    ASSERT_TRUE(waitCount(open));
    EXPECT_EQ(open[0][0].toInt(), 1);
    // The fourth ForwardOpen argument is the port actually bound, which must now also be what
    // ListenPort returns.
    EXPECT_EQ(open[0][3].toInt(), f->ListenPort());
    EXPECT_GT(f->ListenPort(), 0);

    QTcpSocket client;
    client.connectToHost("127.0.0.1", quint16(f->ListenPort()));
    ASSERT_TRUE(waitCount(user));
    EXPECT_EQ(user[0][0].toInt(), 1);
    // At 300 KiB the echo returns over several reads, so the loop below collects chunks until the
    // full length has arrived.
    const QByteArray big(300 * 1024, 'z');
    client.write("hello through the link\n");
    client.write(big);
    QByteArray back;
    const QByteArray want = "hello through the link\n" + big;
    while (back.size() < want.size()) {
        QSignalSpy more(&client, &QTcpSocket::readyRead);
        // Bytes may already be buffered before the spy exists, so it waits only when none are. A
        // wait of kWait with nothing new ends the loop, and the comparison fails instead of
        // hanging.
        if (!client.bytesAvailable() && !more.wait(kWait)) break;
        back += client.readAll();
    }
    EXPECT_EQ(back, want);
    client.disconnectFromHost();
    ASSERT_TRUE(waitCount(gone));
    // A client that closes normally gives code 0 as the fourth UserDisconnected argument.
    EXPECT_EQ(gone[0][3].toInt(), 0);
}

TEST_F(ForwardTest, TargetNotAllowedByThePeerClosesTheChannel) {
    EchoServer echo;
    linkWith({});  // bob allows nothing
    channel("127.0.0.1", echo.serverPort());
    QSignalSpy open(alice_.get(), &devP2P::ForwardOpen), closed(alice_.get(), &devP2P::ForwardClose);
    ASSERT_EQ(alice_->EnableForward(1), 0);
    // Since bob allows no target, the channel is closed with ErrForwardNotAllowed and ForwardOpen
    // is never raised.
    ASSERT_TRUE(waitCount(closed));
    EXPECT_EQ(closed[0][0].toInt(), 1);
    EXPECT_EQ(closed[0][1].toInt(), ErrForwardNotAllowed);
    EXPECT_EQ(open.count(), 0);
    // The channel's port no longer accepts anyone.
    QTcpSocket client;
    QSignalSpy err(&client, &QTcpSocket::errorOccurred);
    // Connecting to the port the channel had must now fail, which shows up as an error signal on
    // the client.
    client.connectToHost("127.0.0.1", quint16(alice_->Forward(1)->ListenPort()));
    EXPECT_TRUE(waitCount(err));
}

TEST_F(ForwardTest, ChannelsListenOnLoopbackOnlyAndNeedALink) {
    devP2P idle;
    idle.Forward(1)->RedirectIP("127.0.0.1");
    idle.Forward(1)->RedirectPort(7);
    // A forward needs a link, and idle has never been started or linked.
    EXPECT_EQ(idle.EnableForward(1), ErrNotLinked);
    linkWith({});
    devP2PForward* f = channel("127.0.0.1", 7);
    f->ListenIP("0.0.0.0");
    EXPECT_EQ(alice_->EnableForward(1), ErrForwardListen);
    EXPECT_EQ(alice_->EnableForward(9), ErrForwardChannel);
}

TEST_F(ForwardTest, ChannelsBeyondThePeersCapAreRefused) {
    EchoServer echo;
    // bob allows two channels per forward, so one of the three clients below must be refused.
    linkWith({QString("127.0.0.1:%1").arg(echo.serverPort())}, [](Settings& s) { s.maxChannelsPerForward = 2; });
    devP2PForward* f = channel("127.0.0.1", echo.serverPort());
    QSignalSpy open(alice_.get(), &devP2P::ForwardOpen), gone(alice_.get(), &devP2P::UserDisconnected);
    ASSERT_EQ(alice_->EnableForward(1), 0);
    ASSERT_TRUE(waitCount(open));
    QTcpSocket clients[3];
    // All three connect at once. The refused one is reported through UserDisconnected with
    // ErrForwardConnect, and its second argument names channel 3.
    for (auto& c : clients) c.connectToHost("127.0.0.1", quint16(f->ListenPort()));
    ASSERT_TRUE(waitCount(gone));
    EXPECT_EQ(gone[0][3].toInt(), ErrForwardConnect);
    EXPECT_EQ(gone[0][1].toInt(), 3);  // the third channel
    // The two within the cap carry data.
    clients[0].write("ping");
    QByteArray back;
    // Reads accumulate until the echo equals ping, showing that a channel within the cap works;
    // gone.count then confirms only one channel was dropped.
    EXPECT_TRUE(waitFor([&] {
        back += clients[0].readAll();
        return back == "ping";
    }));
    EXPECT_EQ(gone.count(), 1);
}
