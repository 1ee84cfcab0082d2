/*
 * Integration tests of the peer component against the LinkTest fixture's search server. They cover
 * login, search, direct and relayed links, text delivery, pings, Stop and Close, and how the
 * server handles bad input. Tests create peers with peer(name, target, settings, ...) and join two
 * with link(). They observe signals through QSignalSpy and wait with waitCount, reading codes from
 * fixed argument positions such as the fourth of SearchDone or the third of LinkDone. startServer
 * starts a server built from an edited ServerConfig, and serverLog_ collects its log lines for
 * checks.
 */
#include "support.h"

#include "p2p/selfcert.h"

#include <QEventLoop>
#include <QTimer>
#include <QtEndian>

using namespace p2p;
using namespace p2ptest;

TEST_F(LinkTest, SearchFindsOnlinePeersAndTellsOfflineFromUnknown) {
    auto bob = peer("bob", "alice");
    auto alice = peer("alice", "bob");
    struct Case {
        const char* target;
        int code;
    } cases[] = {{"bob", ErrNone}, {"BOB", ErrNone}, {"dave", ErrPeerOffline}, {"nobody", ErrPeerNotFound}};
    // bob is online, and BOB shows the search ignores case. dave gives ErrPeerOffline and nobody
    // gives ErrPeerNotFound, so offline and unknown names are reported apart.
    for (const auto& c : cases) {
        QSignalSpy done(alice.get(), &devP2P::SearchDone);
        // Search looks for the name set by PeerName, so each case sets it before searching.
        alice->PeerName(c.target);
        ASSERT_EQ(alice->Search("1"), 0);
        ASSERT_TRUE(waitCount(done)) << c.target;
        EXPECT_EQ(done[0][0].toString(), c.target);
        EXPECT_EQ(done[0][2].toString(), "1");  // custom data comes back
        EXPECT_EQ(done[0][3].toInt(), c.code) << c.target;
        if (c.code == ErrNone) {
            // A hit returns bob's descriptor, whose name parses as bob and which contains bob's
            // TCP port; a miss returns an empty descriptor.
            EXPECT_EQ(peerNameFromDescriptor(done[0][1].toString()), "bob");
            EXPECT_TRUE(done[0][1].toString().contains(QString::number(bob->TcpPort())));
        } else {
            EXPECT_TRUE(done[0][1].toString().isEmpty());
        }
    }
}

TEST_F(LinkTest, WrongPasswordFailsLoginAndSearchAndIsNeverLogged) {
    auto alice = peer("alice", "bob", {}, false, "not-the-password");
    QSignalSpy login(alice.get(), &devP2P::LoginDone), search(alice.get(), &devP2P::SearchDone);
    ASSERT_TRUE(waitCount(login));
    EXPECT_EQ(login[0][0].toInt(), ErrLogin);
    EXPECT_EQ(alice->State(), StateListening);  // still running: a later search tries again
    ASSERT_EQ(alice->Search("1"), 0);
    ASSERT_TRUE(waitCount(search));
    EXPECT_EQ(search[0][3].toInt(), ErrLogin);
    // The log must name the refused user but contain neither the password tried nor the real one.
    const QString log = serverLog_.join('\n');
    EXPECT_TRUE(log.contains("login refused for alice")) << log.toStdString();
    EXPECT_FALSE(log.contains("not-the-password"));
    EXPECT_FALSE(log.contains("alice-secret"));
}

TEST_F(LinkTest, RepeatedLoginFailuresFromOneAddressAreThrottled) {
    // Only two failures are allowed per address. After two wrong logins, even bob with the right
    // password from the same loopback address is refused with ErrLoginThrottled.
    startServer([](searchd::ServerConfig& c) { c.maxLoginFailures = 2; });
    for (int i = 0; i < 2; ++i) {
        auto p = peer("alice", "bob", {}, false, "wrong");
        QSignalSpy login(p.get(), &devP2P::LoginDone);
        ASSERT_TRUE(waitCount(login));
        EXPECT_EQ(login[0][0].toInt(), ErrLogin);
    }
    auto p = peer("bob", "alice", {}, false);  // right password, same address
    QSignalSpy login(p.get(), &devP2P::LoginDone);
    ASSERT_TRUE(waitCount(login));
    EXPECT_EQ(login[0][0].toInt(), ErrLoginThrottled);
}

TEST_F(LinkTest, UntrustedServerCertificateIsRefused) {
    // The peer trusts only a freshly made self-signed certificate unrelated to the server's, so
    // the handshake fails with ErrTls and the server logs no login.
    auto p = peer("alice", "bob", [](Settings& s) { s.caCertificates.clear(); s.caCertificates << p2p::makeSelfSigned("someone else", 1).cert; }, false);
    QSignalSpy login(p.get(), &devP2P::LoginDone);
    ASSERT_TRUE(waitCount(login));
    EXPECT_EQ(login[0][0].toInt(), ErrTls);
    EXPECT_TRUE(serverLog_.filter("login ").isEmpty());
}

// One parameter set: whether the peer, the server or neither forces the relay, and the LinkType
// both ends must then report.
struct LinkCase {
    const char* name;
    bool relayByPeer, relayByServer;
    int type;
};

class LinkKinds : public LinkTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkKinds, TextsTravelBothWaysUnchanged) {
    const LinkCase c = GetParam();
    // The relay can be forced by the server config or by each peer's settings; either way both
    // ends must report LinkTcpRelayed.
    if (c.relayByServer) startServer([](searchd::ServerConfig& s) { s.forceRelay = true; });
    auto forceRelay = [&](Settings& s) { s.forceRelay = c.relayByPeer; };
    auto bob = peer("bob", "alice", forceRelay);
    auto alice = peer("alice", "bob", forceRelay);
    QSignalSpy aliceGot(alice.get(), &devP2P::TextReceived), bobGot(bob.get(), &devP2P::TextReceived);
    link(*alice, *bob);
    EXPECT_EQ(alice->LinkType(), c.type);
    EXPECT_EQ(bob->LinkType(), c.type);

    // Edge cases: a 203-character text, non-ASCII, CR LF inside a text, an empty text and a
    // trailing backslash that escaping must keep.
    const QStringList texts{QString(200, 'x') + "END", QString::fromUtf8("Rp 10.000 — ✓ 日本語 é"), "line one\r\nline two",
                            "", "trailing backslash \\"};
    for (const QString& t : texts) ASSERT_EQ(alice->SendText(1, t, true), 0);
    // bob adds ! to each reply so the two directions cannot be confused. The first TextReceived
    // argument carries the sender's number, 1 from alice and 2 from bob.
    for (const QString& t : texts) ASSERT_EQ(bob->SendText(2, t + "!", true), 0);
    ASSERT_TRUE(waitCount(bobGot, int(texts.size())));
    ASSERT_TRUE(waitCount(aliceGot, int(texts.size())));
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(bobGot[i][0].toInt(), 1);
        EXPECT_EQ(bobGot[i][1].toString(), texts[i]);
        EXPECT_EQ(aliceGot[i][0].toInt(), 2);
        EXPECT_EQ(aliceGot[i][1].toString(), texts[i] + "!");
    }
}

// The last argument names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(, LinkKinds,
                         ::testing::Values(LinkCase{"direct", false, false, LinkTcp},
                                           LinkCase{"relay_by_peer", true, false, LinkTcpRelayed},
                                           LinkCase{"relay_by_server", false, true, LinkTcpRelayed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, UnreachableDirectAddressFallsBackToTheRelay) {
    // bob advertises an address where nobody listens: the direct attempt fails fast.
    auto bob = peer("bob", "alice", [](Settings& s) { s.advertisedAddress = "127.0.0.2"; });
    // A short direct timeout keeps the fallback within the test's waits; the relayed link must
    // still carry text.
    auto alice = peer("alice", "bob", [](Settings& s) { s.directTimeoutMs = 1500; });
    link(*alice, *bob);
    EXPECT_EQ(alice->LinkType(), LinkTcpRelayed);
    QSignalSpy got(bob.get(), &devP2P::TextReceived);
    ASSERT_EQ(alice->SendText(1, "via relay", true), 0);
    ASSERT_TRUE(waitCount(got));
    EXPECT_EQ(got[0][1].toString(), "via relay");
}

TEST_F(LinkTest, BothSidesAskingAtOnceMakeOneLink) {
    auto bob = peer("bob", "alice");
    auto alice = peer("alice", "bob");
    QSignalSpy la(alice.get(), &devP2P::LinkDone), lb(bob.get(), &devP2P::LinkDone);
    // Both ask before either link completes. Each side sees one successful LinkDone, and none
    // follows within 300 ms, so the two requests end in a single link.
    ASSERT_EQ(alice->Link("bob"), 0);
    ASSERT_EQ(bob->Link("alice"), 0);
    ASSERT_TRUE(waitCount(la));
    ASSERT_TRUE(waitCount(lb));
    EXPECT_EQ(la[0][2].toInt(), 0);
    EXPECT_EQ(lb[0][2].toInt(), 0);
    QSignalSpy got(bob.get(), &devP2P::TextReceived);
    ASSERT_EQ(alice->SendText(1, "one link", true), 0);
    ASSERT_TRUE(waitCount(got));
    EXPECT_FALSE(la.wait(300));  // no second link completes
    EXPECT_EQ(la.count() + lb.count(), 2);
}

TEST_F(LinkTest, APeerAcceptsLinksOnlyFromItsNamedPeer) {
    auto bob = peer("bob", "alice");
    auto carol = peer("carol", "bob");
    QSignalSpy lc(carol.get(), &devP2P::LinkDone), lb(bob.get(), &devP2P::LinkDone);
    // bob was started to accept alice, so carol's request ends with ErrNotAuthorized, bob never
    // raises LinkDone, and carol has no link to send on.
    ASSERT_EQ(carol->Link("bob"), 0);
    ASSERT_TRUE(waitCount(lc));
    EXPECT_EQ(lc[0][2].toInt(), ErrNotAuthorized);
    EXPECT_EQ(lb.count(), 0);
    EXPECT_LT(bob->State(), StateLinked);
    EXPECT_EQ(carol->SendText(1, "hi", true), ErrNotLinked);
}

TEST_F(LinkTest, LinkToAnOfflinePeerFails) {
    auto alice = peer("alice", "dave");
    QSignalSpy done(alice.get(), &devP2P::LinkDone);
    // Even with an address and port given, linking to dave fails with ErrPeerOffline, and alice
    // stays in StateOnline.
    ASSERT_EQ(alice->Link(makeDescriptor("dave", "127.0.0.1", 1)), 0);
    ASSERT_TRUE(waitCount(done));
    EXPECT_EQ(done[0][2].toInt(), ErrPeerOffline);
    EXPECT_EQ(alice->State(), StateOnline);
    // A refusal returned at once is also answered by the event the caller waits for.
    EXPECT_EQ(alice->Link("<peer/>"), ErrBadDescriptor);
    ASSERT_TRUE(waitCount(done, 2));
    EXPECT_EQ(done[1][2].toInt(), ErrBadDescriptor);
}

TEST_F(LinkTest, PingsArriveWhileLinked) {
    // A 100 ms ping interval on both sides lets two Ping signals reach each side quickly.
    auto fast = [](Settings& s) { s.pingIntervalMs = 100; };
    auto bob = peer("bob", "alice", fast);
    auto alice = peer("alice", "bob", fast);
    link(*alice, *bob);
    QSignalSpy pa(alice.get(), &devP2P::Ping), pb(bob.get(), &devP2P::Ping);
    EXPECT_TRUE(waitCount(pa, 2));
    EXPECT_TRUE(waitCount(pb, 2));
}

TEST_F(LinkTest, StopRaisesStoppedOnBothSidesAndALinkCanBeMadeAgain) {
    auto bob = peer("bob", "alice");
    auto alice = peer("alice", "bob");
    link(*alice, *bob);
    QSignalSpy sa(alice.get(), &devP2P::Stopped), sb(bob.get(), &devP2P::Stopped);
    QSignalSpy states(alice.get(), &devP2P::StateChange);
    // alice raises Stopped with code 0 before Stop returns, while bob learns of it later with
    // ErrPeerClosed.
    alice->Stop();
    ASSERT_EQ(sa.count(), 1);
    EXPECT_EQ(sa[0][0].toInt(), 0);
    EXPECT_EQ(alice->State(), StateStopped);
    EXPECT_EQ(states.last()[0].toInt(), StateStopped);
    ASSERT_TRUE(waitCount(sb));
    EXPECT_EQ(sb[0][0].toInt(), ErrPeerClosed);
    EXPECT_EQ(bob->State(), StateStopped);
    // The window's handler calls Close and Stop again: nothing more happens.
    alice->Close();
    alice->Stop();
    EXPECT_EQ(sa.count(), 1);

    QSignalSpy la(bob.get(), &devP2P::LoginDone);
    // After Stop both peers must Start again, and bob's login is awaited before alice starts and
    // links.
    ASSERT_EQ(bob->Start(3), 0);
    ASSERT_TRUE(waitCount(la));
    ASSERT_EQ(alice->Start(3), 0);
    link(*alice, *bob);
    QSignalSpy got(bob.get(), &devP2P::TextReceived);
    ASSERT_EQ(alice->SendText(1, "again", true), 0);
    ASSERT_TRUE(waitCount(got));
    EXPECT_EQ(got[0][1].toString(), "again");
}

TEST_F(LinkTest, OperationsCheckTheirPreconditions) {
    // The peer is never started. Search fails at once yet still raises SearchDone with the same
    // code, Link gives ErrNotStarted, and SendText gives ErrNotLinked.
    devP2P p;
    QSignalSpy searched(&p, &devP2P::SearchDone);
    EXPECT_EQ(p.Search("1"), ErrNotStarted);
    ASSERT_TRUE(waitCount(searched));
    EXPECT_EQ(searched[0][3].toInt(), ErrNotStarted);
    EXPECT_EQ(p.Link("bob"), ErrNotStarted);
    EXPECT_EQ(p.SendText(1, "x", true), ErrNotLinked);
    EXPECT_EQ(p.State(), StateStopped);
    // A name containing a space is refused when Start checks its arguments.
    p.UserName("bad name");
    EXPECT_EQ(p.Start(3), ErrInvalidArgument);
    auto alice = peer("alice", "bob");
    EXPECT_EQ(alice->Start(3), ErrAlreadyStarted);
    EXPECT_GT(alice->TcpPort(), 0);
    EXPECT_EQ(alice->UdpPort(), 0);
    EXPECT_FALSE(devP2P::ErrorText(ErrPeerOffline).isEmpty());
    EXPECT_EQ(devP2P::StateText(7), "Linked");
}

// ---- what a well-behaved peer never sends --------------------------------------------

TEST_F(LinkTest, ServerClosesMalformedAndOversizedFramesAndKeepsServing) {
    QByteArray hugeLength(4, Qt::Uninitialized);
    qToBigEndian<quint32>(0x7fffffff, hugeLength.data());
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* logged;
    } cases[] = {
        {"oversized", hugeLength, "frame larger than"},
        {"malformed json", encodeFrame(Msg::Login, "{not json"), "malformed message"},
        {"empty frame", QByteArray(4, '\0'), "empty frame"},
        {"message before login", encodeJson(Msg::Search, {{"peer", "bob"}}), "message before login"},
    };
    // Each case clears the log and uses a fresh connection, so the checked line belongs to that
    // case; afterwards a new peer must still come online.
    for (const auto& c : cases) {
        serverLog_.clear();
        RawClient raw;
        ASSERT_TRUE(raw.open(server_->port())) << c.name;
        raw.hello();
        raw.send(c.bytes);
        EXPECT_TRUE(raw.waitClosed()) << c.name;
        EXPECT_TRUE(serverLog_.join('\n').contains(c.logged)) << c.name << ": " << serverLog_.join('\n').toStdString();
    }
    auto alice = peer("alice", "bob");  // the server still answers
    EXPECT_EQ(alice->State(), StateOnline);
}

TEST_F(LinkTest, ServerRefusesAnotherProtocolVersion) {
    RawClient raw;
    ASSERT_TRUE(raw.open(server_->port()));
    // Version 99 is not accepted, so the server sends an Error frame with ErrVersion before
    // closing.
    raw.hello(99);
    auto f = raw.next();
    ASSERT_TRUE(f);
    EXPECT_EQ(Msg(f->type), Msg::Error);
    EXPECT_EQ(parseJson(f->body)->value("code").toInt(), ErrVersion);
    EXPECT_TRUE(raw.waitClosed());
}

TEST_F(LinkTest, RelayDeliversNothingToAConnectionWithoutTheSecret) {
    startServer([](searchd::ServerConfig& s) { s.forceRelay = true; });
    auto bob = peer("bob", "alice");
    auto alice = peer("alice", "bob");
    link(*alice, *bob);
    // An outsider guessing a link id and secret is refused, and the link goes on.
    RawClient raw;
    ASSERT_TRUE(raw.open(server_->port()));
    raw.hello();
    raw.send(encodeJson(Msg::RelayJoin, {{"link", "00"}, {"secret", "guess"}, {"role", "b"}}));
    auto f = raw.next();
    ASSERT_TRUE(f);
    EXPECT_EQ(Msg(f->type), Msg::Error);
    EXPECT_TRUE(raw.waitClosed());
    QSignalSpy got(bob.get(), &devP2P::TextReceived);
    ASSERT_EQ(alice->SendText(1, "still private", true), 0);
    ASSERT_TRUE(waitCount(got));
    EXPECT_EQ(got.count(), 1);
}

TEST_F(LinkTest, OversizedTextFromThePeerEndsTheLinkNotTheProcess) {
    // bob's limit is 100 bytes and alice sends 101. bob ends the link with ErrTextTooLong,
    // delivers nothing, and has no link left to send on.
    auto bob = peer("bob", "alice", [](Settings& s) { s.maxTextBytes = 100; });
    auto alice = peer("alice", "bob");
    link(*alice, *bob);
    QSignalSpy stopped(bob.get(), &devP2P::Stopped), got(bob.get(), &devP2P::TextReceived);
    ASSERT_EQ(alice->SendText(1, QString(101, 'x'), true), 0);  // alice's own limit is larger
    ASSERT_TRUE(waitCount(stopped));
    EXPECT_EQ(stopped[0][0].toInt(), ErrTextTooLong);
    EXPECT_EQ(got.count(), 0);
    EXPECT_EQ(bob->SendText(1, QString(101, 'x'), true), ErrNotLinked);
}

TEST_F(LinkTest, TextsArrivingWhileAHandlerWaitsInANestedLoopAreDeliveredAfterIt) {
    // The terminal's handler may yield to the event loop while it works on a text.
    auto bob = peer("bob", "alice");
    auto alice = peer("alice", "bob");
    link(*alice, *bob);
    QStringList got;
    // On the first text the handler sends three more and runs a nested loop for 100 ms. The
    // expected order shows the later texts are held until the handler returns, not delivered
    // inside the nested loop.
    QObject::connect(bob.get(), &devP2P::TextReceived, bob.get(), [&](int, const QString& t) {
        got << t;
        if (t != "first") return;
        for (const char* more : {"second", "third", "fourth"}) alice->SendText(1, more, true);
        QEventLoop nested;
        QTimer::singleShot(100, &nested, &QEventLoop::quit);
        nested.exec();
        got << "handler done";
    });
    QSignalSpy all(bob.get(), &devP2P::TextReceived);
    ASSERT_EQ(alice->SendText(1, "first", true), 0);
    ASSERT_TRUE(waitCount(all, 4));
    EXPECT_EQ(got, (QStringList{"first", "handler done", "second", "third", "fourth"}));
}

TEST_F(LinkTest, ANewLoginOfTheSameUserReplacesTheOldSession) {
    auto first = peer("alice", "bob");
    QSignalSpy firstLogin(first.get(), &devP2P::LoginDone);
    // A second login as alice makes the first report ErrConnectionLost and fall back to
    // StateListening; bob's search then finds the second session's port.
    auto second = peer("alice", "bob");
    ASSERT_TRUE(waitCount(firstLogin));
    EXPECT_EQ(firstLogin[0][0].toInt(), ErrConnectionLost);
    EXPECT_EQ(first->State(), StateListening);
    auto bob = peer("bob", "alice");
    QSignalSpy found(bob.get(), &devP2P::SearchDone);
    ASSERT_EQ(bob->Search("1"), 0);
    ASSERT_TRUE(waitCount(found));
    EXPECT_TRUE(found[0][1].toString().contains(QString("port=\"%1\"").arg(second->TcpPort())));
    EXPECT_TRUE(serverLog_.join('\n').contains("replaces the session"));
}

TEST_F(LinkTest, ServerLimitsConnectionsFromOneAddress) {
    // At most two connections per address, so the third open from loopback fails and the refusal
    // is logged.
    startServer([](searchd::ServerConfig& c) { c.maxConnectionsPerAddress = 2; });
    RawClient first, second, third;
    ASSERT_TRUE(first.open(server_->port()));
    ASSERT_TRUE(second.open(server_->port()));
    EXPECT_FALSE(third.open(server_->port()));
    EXPECT_TRUE(serverLog_.join('\n').contains("too many connections from that address"));
}

TEST_F(LinkTest, PeerKeepsItsServerSessionAliveWhateverTheServerPingInterval) {
    // A ten-minute server ping interval leaves alice's own 50 ms pings to keep the session up.
    // With a 1 s idle timeout, no LoginDone within 2 s shows the session stayed alive.
    startServer([](searchd::ServerConfig& c) { c.pingIntervalMs = 600000; });
    auto alice = peer("alice", "bob", [](Settings& s) {
        s.idleTimeoutMs = 1000;
        s.pingIntervalMs = 50;
    });
    QSignalSpy ended(alice.get(), &devP2P::LoginDone);
    EXPECT_FALSE(ended.wait(2000));  // well past the idle timeout
    EXPECT_EQ(alice->State(), StateOnline);
}

TEST_F(LinkTest, CloseEndsTheLinkQuietlyAndKeepsListening) {
    auto bob = peer("bob", "alice");
    auto alice = peer("alice", "bob");
    link(*alice, *bob);
    const int port = alice->TcpPort();
    QSignalSpy aliceStopped(alice.get(), &devP2P::Stopped), bobStopped(bob.get(), &devP2P::Stopped);
    // Close ends only the link. alice keeps its port and StateListening and raises no Stopped,
    // while bob is stopped with ErrPeerClosed.
    alice->Close();
    EXPECT_EQ(alice->State(), StateListening);
    EXPECT_EQ(alice->TcpPort(), port);
    ASSERT_TRUE(waitCount(bobStopped));
    EXPECT_EQ(bobStopped[0][0].toInt(), ErrPeerClosed);
    EXPECT_EQ(aliceStopped.count(), 0);
    // A search logs in again.
    QSignalSpy found(alice.get(), &devP2P::SearchDone);
    QSignalSpy relogin(bob.get(), &devP2P::LoginDone);
    // bob was stopped and must Start again so that alice's search has someone to find.
    ASSERT_EQ(bob->Start(3), 0);
    ASSERT_TRUE(waitCount(relogin));
    ASSERT_EQ(alice->Search("1"), 0);
    ASSERT_TRUE(waitCount(found));
    EXPECT_EQ(found[0][3].toInt(), 0);
}
