// Fixture of the link tests: a search server on loopback with three accounts, peers made
// to order, and a raw TLS client for what well-behaved peers never send.
#pragma once

#include "p2p/devp2p.h"
#include "p2p/frame.h"
#include "searchd/server.h"

#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace p2ptest {

// Written once per run by scripts/make-certs.
struct Certs {
    QString dir, ca, cert, key;
};
const Certs& certs();

constexpr int kWait = 8000;  // ms: an upper bound, never a delay

// Runs the event loop until pred holds or ms have passed.
bool waitFor(const std::function<bool()>& pred, int ms = kWait);

// Waits for at least n emissions (counting those already caught).
inline bool waitCount(QSignalSpy& spy, int n = 1, int ms = kWait) {
    while (spy.count() < n)
        if (!spy.wait(ms)) return spy.count() >= n;
    return true;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a server (again) with the given tweaks.
    void startServer(const std::function<void(searchd::ServerConfig&)>& tweak = {});
    p2p::Settings peerSettings() const;
    // A started peer; waits for its login when login is true.
    std::unique_ptr<devP2P> peer(const QString& user, const QString& peerName,
                                 const std::function<void(p2p::Settings&)>& tweak = {}, bool login = true,
                                 const QString& password = {});
    // a searches b and links; both sides see LinkDone(0).
    void link(devP2P& a, devP2P& b);

    QTemporaryDir tmp_;
    QString accounts_;
    std::unique_ptr<searchd::SearchServer> server_;
    QStringList serverLog_;
};

// A TLS client speaking raw frames to the server.
class RawClient {
public:
    bool open(quint16 port);
    // To a peer's direct-link listener: its certificate is self-signed, so it is not checked.
    bool openUnverified(const QString& host, quint16 port, const QString& from = {});
    void send(const QByteArray& bytes) { s_.write(bytes); }
    // From now on takes at most a few KiB off the network: a client that does not read.
    void stopReading() { s_.setReadBufferSize(4096); }
    // Logs in with the fixture's password for user (hello included); false unless LoginOk.
    bool login(const QString& user);
    void hello(int version = p2p::kProtocolVersion);
    std::optional<p2p::Frame> next(int ms = kWait);
    bool waitClosed(int ms = kWait);

private:
    QSslSocket s_;
    p2p::FrameDecoder dec_{1u << 24};
};

}  // namespace p2ptest
