// The limits of docs/link-protocol.md against clients that break them on purpose: each
// test shortens the protocol's own deadline or bound and shows what happens at it.
#include "support.h"

#include "searchd/throttle.h"

#include <QDir>
#include <QFile>
#include <QTimer>

using namespace p2p;
using namespace p2ptest;

namespace {
// Announces a frame of 100 bytes, then sends one byte of it every `everyMs` for as long as it
// lives: never silent long enough for an idle timeout, never done. (Zero bytes alone would
// complete an empty frame after four of them, which closes the connection for another reason.)
struct Trickle {
    Trickle(RawClient& c, int everyMs) {
        c.send(QByteArray::fromHex("00000064"));
        t.callOnTimeout([&c] { c.send(QByteArray(1, '\0')); });
        t.start(everyMs);
    }
    QTimer t;
};
}  // namespace

TEST_F(LinkTest, ConnectionsThatDoNotLogInAreCutAtTheirDeadlineOnServerAndListener) {
    startServer([](searchd::ServerConfig& c) { c.helloTimeoutMs = 400; });
    auto bob = peer("bob", "alice", [](Settings& s) { s.helloTimeoutMs = 400; });
    struct Case {
        const char* name;
        bool listener;
    } cases[] = {{"server", false}, {"peer listener", true}};
    for (const auto& c : cases) {
        RawClient raw;
        ASSERT_TRUE(c.listener ? raw.openUnverified("127.0.0.1", quint16(bob->TcpPort())) : raw.open(server_->port()))
            << c.name;
        raw.hello();
        Trickle trickle(raw, 100);
        EXPECT_TRUE(raw.waitClosed()) << c.name;
    }
    EXPECT_TRUE(serverLog_.join('\n').contains("not logged in within 400 ms")) << serverLog_.join('\n').toStdString();
}

TEST_F(LinkTest, BeforeLoginFramesAreSmallAndEachAddressHasABudget) {
    startServer([](searchd::ServerConfig& c) { c.maxUnauthenticatedPerAddress = 2; });
    RawClient big;
    ASSERT_TRUE(big.open(server_->port()));
    big.hello();
    big.send(encodeFrame(Msg::Login, QByteArray(20000, ' ')));
    EXPECT_TRUE(big.waitClosed());
    EXPECT_TRUE(serverLog_.join('\n').contains("frame larger than 16384"));

    RawClient first, second, third;
    ASSERT_TRUE(first.open(server_->port()));
    ASSERT_TRUE(second.open(server_->port()));
    EXPECT_FALSE(third.open(server_->port()));
    EXPECT_TRUE(serverLog_.join('\n').contains("not logged in"));
    ASSERT_TRUE(first.login("alice"));  // a logged-in connection no longer counts
    RawClient fourth;
    EXPECT_TRUE(fourth.open(server_->port()));
}

TEST_F(LinkTest, AClientThatDoesNotReadIsDroppedWhenItsBacklogPassesTheBound) {
    startServer([](searchd::ServerConfig& c) {
        c.maxBacklog = 1024 * 1024;
        c.searchRate = 0;  // unlimited: the bound alone is under test
    });
    RawClient carol;
    ASSERT_TRUE(carol.open(server_->port()));
    ASSERT_TRUE(carol.login("carol"));
    carol.stopReading();
    const QByteArray search = encodeJson(Msg::Search, {{"peer", "bob"}, {"custom", QString(100000, 'c')}});
    // Far more answers than the bound and every buffer of the loopback together hold.
    for (int i = 0; i < 400; ++i) carol.send(search);
    EXPECT_TRUE(carol.waitClosed());
    EXPECT_TRUE(waitFor([&] { return serverLog_.join('\n').contains("does not read"); }))
        << serverLog_.join('\n').toStdString();
}

TEST_F(LinkTest, AFloodingClientDoesNotStopAGoodPairFromLoggingInAndLinking) {
    startServer([](searchd::ServerConfig& c) { c.repeatWindowMs = 300; });
    RawClient carol;
    ASSERT_TRUE(carol.open(server_->port()));
    ASSERT_TRUE(carol.login("carol"));
    QByteArray flood;
    for (int i = 0; i < 20000; ++i) flood += encodeJson(Msg::Search, {{"peer", "nobody"}, {"custom", QString::number(i)}});
    carol.send(flood);
    auto bob = peer("bob", "alice");  // each waits for its login within the usual bound
    auto alice = peer("alice", "bob");
    link(*alice, *bob);
    // Refused searches are logged once, then as one line with their count.
    EXPECT_TRUE(waitFor([&] { return !serverLog_.filter("searches by carol refused: too many (").isEmpty(); }))
        << serverLog_.join('\n').toStdString();
    EXPECT_LT(serverLog_.filter("carol").size(), 20);
}

TEST(LoginThrottle, SprayedAddressesNeitherFreeALockedOneNorEscapeTheAccountLimit) {
    searchd::ThrottleLimits lim;
    lim.perAddress = 3;
    lim.perAccount = 5;
    lim.maxTracked = 10;
    searchd::LoginThrottle t(lim);
    using V = searchd::LoginThrottle::Verdict;
    for (int i = 0; i < 3; ++i) t.failed("192.0.2.1", "alice", i);
    EXPECT_EQ(t.check("192.0.2.1", "bob", 10), V::AddressLocked);
    // A spray of addresses, one failure each, for other accounts.
    for (int i = 0; i < 1000; ++i) t.failed(QString("198.51.%1.%2").arg(i / 250).arg(i % 250), QString("u%1").arg(i), 20);
    EXPECT_LE(t.trackedAddresses(), 10);
    struct Case {
        const char* name;
        QString address, account;
        qint64 at;
        V want;
    } cases[] = {
        {"locked address stays locked", "192.0.2.1", "bob", 30, V::AddressLocked},
        {"after the window it is free", "192.0.2.1", "bob", 60000 + 3, V::Allowed},
        {"a fresh address", "203.0.113.9", "bob", 30, V::Allowed},
        {"one IPv6 /64 is one address", "2001:db8::2", "bob", 30, V::Allowed},
    };
    for (const auto& c : cases) EXPECT_EQ(t.check(c.address, c.account, c.at), c.want) << c.name;
    for (int i = 0; i < 3; ++i) t.failed(QString("2001:db8::%1").arg(i + 10), "bob", 40);
    EXPECT_EQ(t.check("2001:db8::ffff", "bob", 41), V::AddressLocked);
    // Five failures for carol from five addresses lock carol, from anywhere.
    for (int i = 0; i < 5; ++i) t.failed(QString("203.0.113.%1").arg(100 + i), "carol", 50);
    EXPECT_EQ(t.check("203.0.113.200", "carol", 51), V::AccountLocked);
    EXPECT_EQ(t.check("203.0.113.200", "dave", 51), V::Allowed);
}

TEST_F(LinkTest, ConnectionsHoldingEveryPlaceOnTheListenerDoNotPushALinkToTheRelay) {
    auto bob = peer("bob", "alice");
    // Eight connections that never authenticate, two from each of four addresses: every
    // place on bob's listener.
    std::vector<std::unique_ptr<RawClient>> squatters;
    std::vector<std::unique_ptr<Trickle>> trickles;
    for (int i = 0; i < 8; ++i) {
        auto& c = squatters.emplace_back(std::make_unique<RawClient>());
        ASSERT_TRUE(c->openUnverified("127.0.0.1", quint16(bob->TcpPort()), QString("127.0.0.%1").arg(2 + i / 2)));
        c->hello();
        trickles.push_back(std::make_unique<Trickle>(*c, 100));
    }
    RawClient third;  // a third from one address is refused at once
    EXPECT_FALSE(third.openUnverified("127.0.0.1", quint16(bob->TcpPort()), "127.0.0.2"));
    auto alice = peer("alice", "bob");
    link(*alice, *bob);
    EXPECT_EQ(alice->LinkType(), LinkTcp);
}
