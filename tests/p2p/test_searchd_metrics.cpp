// The search server's /metrics as a scrape sees it.
#include "metrics/endpoint.h"
#include "support.h"
#include "support/scrape.h"

#include <gmock/gmock.h>

#include <regex>

using namespace p2ptest;
using ::testing::HasSubstr;

TEST_F(LinkTest, MetricsCountLoginsLinksRefusalsAndRelayedBytes) {
    // Forcing the relay is why the link counters below expect one relayed link and no direct ones.
    startServer([](searchd::ServerConfig& c) { c.forceRelay = true; });
    EXPECT_EQ(server_->metricsPort(), 0); // nothing is served without --metrics
    std::string error;
    // Port 0 lets the OS choose the port, which metricsPort() then reports.
    ASSERT_TRUE(server_->serveMetrics("127.0.0.1:0", &error)) << error;
    ASSERT_GT(server_->metricsPort(), 0);

    {
        // This peer logs in with the wrong password and is destroyed at the end of the block. It
        // accounts for the single login refusal counted below.
        auto intruder = peer("alice", "bob", {}, false, "wrong");
        QSignalSpy login(intruder.get(), &devP2P::LoginDone);
        ASSERT_TRUE(waitCount(login));
    }
    auto bob = peer("bob", "alice");
    auto alice = peer("alice", "bob");
    link(*alice, *bob);
    QSignalSpy got(bob.get(), &devP2P::TextReceived);
    ASSERT_EQ(alice->SendText(1, "through the relay", true), 0);
    ASSERT_TRUE(waitCount(got));
    // The scrape is taken after refreshMetrics, and it must show 2 accounts online and 1 active
    // relay.
    server_->refreshMetrics();

    const std::string scrape = qovrel::test::scrapeMetrics(server_->metricsPort());
    EXPECT_THAT(scrape, HasSubstr("qovrel_searchd_refusals_total{reason=\"login\"} 1\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_searchd_links_total{type=\"relayed\"} 1\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_searchd_links_total{type=\"direct\"} 0\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_searchd_accounts_online 2\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_searchd_relays_active 1\n"));
    std::smatch bytes;
    // The relayed byte count is read with a regex. It must be at least 17, the length of "through
    // the relay".
    ASSERT_TRUE(std::regex_search(scrape, bytes, std::regex("qovrel_searchd_relayed_bytes_total ([0-9]+)\n")))
        << scrape;
    EXPECT_GE(std::stoll(bytes[1]), static_cast<long long>(std::string("through the relay").size()));
    // The whole exposition text must also pass promtoolCheck; its output is printed on failure.
    const auto verdict = qovrel::test::promtoolCheck(scrape);
    EXPECT_TRUE(verdict.ok) << verdict.output << "\n" << scrape;
}

TEST(SearchdMetricsAddress, OnlyAUsableAddressIsServed) {
    struct Case {
        const char* text;
        bool served;
    };
    // A port alone is loopback; a port in use or out of range, or no host, is refused.
    for (const Case& c : {Case{"0", true}, Case{"127.0.0.1:0", true}, Case{"localhost:0", true}, Case{":0", false},
                          Case{"127.0.0.1:70000", false}, Case{"127.0.0.1:x", false}, Case{"", false}}) {
        searchd::SearchdMetrics m;
        std::string error;
        auto endpoint = qovrel::metrics::serve(c.text, m.registry(), &error);
        EXPECT_EQ(endpoint != nullptr, c.served) << c.text << ": " << error;
        if (endpoint) {
            EXPECT_GT(endpoint->port(), 0) << c.text;
        } else {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
    // The first endpoint stays alive and holds its port, so serving again on that same port must
    // fail with "cannot listen".
    searchd::SearchdMetrics m;
    std::string error;
    auto first = qovrel::metrics::serve("127.0.0.1:0", m.registry(), &error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(qovrel::metrics::serve("127.0.0.1:" + std::to_string(first->port()), m.registry(), &error));
    EXPECT_THAT(error, HasSubstr("cannot listen"));
}
