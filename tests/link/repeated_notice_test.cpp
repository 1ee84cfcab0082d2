/*
 * Checks that a repeated notice is said once and then only once per interval. It tests this on
 * RepeatedNotice directly, and through the bridge's console line while the automatic login search
 * keeps reporting the peer offline.
 */
#include "bridge_fixture.h"
#include "link/repeated_notice.h"
#include "p2p/devp2p.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qovrel::test {
namespace {

TEST(RepeatedNotice, OnceThenOncePerIntervalWhileTheSameTextRepeats) {
    struct Step {
        std::int64_t atMs;
        const char* text;
        bool said;
    };
    // Retries every 5 s while the peer is away; another text, or the end of the condition, is said at once.
    const Step steps[] = {
        {0, "Peer is offline", true},        {5000, "Peer is offline", false}, {55000, "Peer is offline", false},
        {59999, "Peer is offline", false},   {60000, "Peer is offline", true}, {65000, "Peer is offline", false},
        {70000, "Peer not found", true},     {75000, "Peer is offline", true}, {80000, "Peer is offline", false},
        {-1, nullptr, false},                {85000, "Peer is offline", true}, {90000, "Peer is offline", false},
    };
    // The interval is 60000 ms: after being said at 0, the same text is due again at 60000 but not
    // at 59999.
    RepeatedNotice notice(60000);
    for (const Step& s : steps) {
        // A step without text stands for the end of the condition; after reset, the next text is
        // due at once, as at 85000.
        if (!s.text) {
            notice.reset();
            continue;
        }
        EXPECT_EQ(notice.due(s.text, s.atMs), s.said) << s.atMs << " " << s.text;
    }
}

TEST_F(BridgeTest, PeerOfflineIsSaidOnceWhileTheAutomaticLoginSearchesAgain) {
    Bridge& b = makeBridge();
    int said = 0;
    const QString offline = "SEARCH: " + p2p::devP2P::ErrorText(p2p::ErrPeerOffline);
    // Counts only the console lines whose line and text, joined with ": ", equal the offline
    // message.
    QObject::connect(&b, &Bridge::consoleLine, [&](const QString& l, const QString& t) { said += (l + ": " + t) == offline; });
    b.load();
    for (int i = 0; i < 5; ++i) emit b.link().SearchDone("Tarsim", "", "1", p2p::ErrPeerOffline);
    EXPECT_EQ(said, 1);
    // Found, then away again: said anew.
    emit b.link().SearchDone("Tarsim", "<peer name=\"Tarsim\"/>", "1", 0);
    emit b.link().SearchDone("Tarsim", "", "1", p2p::ErrPeerOffline);
    EXPECT_EQ(said, 2);
}

} // namespace
} // namespace qovrel::test
