// The terminal's /metrics after requests from the demo agent, as a scrape sees it.
#include "bridge_fixture.h"
#include "support/scrape.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>

namespace qovrel::test {
namespace {

using ::testing::HasSubstr;

TEST_F(BridgeTest, MetricsCountAPurchaseAndARefusal) {
    useDemoInstallation();
    Bridge& b = makeBridge();
    EXPECT_EQ(b.metricsPort(), 0); // nothing is served without --metrics
    std::string error;
    ASSERT_TRUE(b.serveMetrics("127.0.0.1:0", &error)) << error;
    b.load();
    b.setPeerName("demoagen");
    b.BacaPesanMasuk("S?25000.081234567890.3333.9"); // a job for the routed terminal
    b.BacaPesanMasuk("S?25000.081234567891.9999.9"); // a wrong PIN
    b.BacaPesanMasuk("SALDO.3333");                  // an account command
    b.BacaPesanMasuk(std::string(201, 'x'));         // too long: not read
    ASSERT_EQ(count("job_quenue", "kode_produk <> '-'"), 1u);
    // The replies wait for this terminal (5); the job for the terminal it was routed to.
    const std::size_t waiting = count("job_quenue", "terminal = 5");
    ASSERT_EQ(waiting, 2u);
    b.refreshMetrics();

    const std::string scrape = scrapeMetrics(b.metricsPort());
    EXPECT_THAT(scrape, HasSubstr("qovrel_requests_total{outcome=\"job_queued\"} 1\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_requests_total{outcome=\"refused\"} 1\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_requests_refused_total{reason=\"pin\"} 1\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_requests_total{outcome=\"account_command\"} 1\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_requests_total{outcome=\"ignored\"} 1\n"));
    // The job, the refusal's reply and the balance reply each ended a request's wait.
    EXPECT_THAT(scrape, HasSubstr("qovrel_request_seconds_count 3\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_jobs_waiting " + std::to_string(waiting) + "\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_database_up 1\n"));
    EXPECT_THAT(scrape, HasSubstr("qovrel_link_up 0\n"));
    // The scrape, next to the test results (the operations guide shows one).
    if (const char* results = std::getenv("QOVREL_TEST_RESULTS"); results && *results)
        std::ofstream(std::string(results) + "/terminal-metrics.txt") << scrape;
    const PromtoolVerdict verdict = promtoolCheck(scrape);
    EXPECT_TRUE(verdict.ok) << verdict.output << "\n" << scrape;
}

} // namespace
} // namespace qovrel::test
