// Two terminals on their own connections sending purchases of one reseller at the same moment.
#include "processing/purchase.h"
#include "rules/reply.h"
#include "support/test_db.h"

#include "../rules/other_terminal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <thread>

namespace qovrel::test {
namespace {

class PurchaseRaceTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        useDemoInstallation();
        for (Runtime* r : {&rt, &other.rt}) {
            r->NomorTerminal = r == &rt ? 1 : 2;
            r->resellerPrioritasItems = 2;
        }
    }

    // Runs `send(terminal, round)` on both terminals at once, `rounds` times, each round started together.
    void race(int rounds, const std::function<void(PurchaseProcessor&, int)>& send) {
        std::barrier start(2);
        auto terminal = [&](Context& c) {
            PurchaseProcessor purchase(c);
            for (int round = 0; round < rounds; ++round) {
                start.arrive_and_wait();
                send(purchase, round);
            }
        };
        std::thread a(terminal, std::ref(*ctx));
        std::thread b(terminal, std::ref(other.ctx));
        a.join();
        b.join();
    }

    std::size_t productJobs(const std::string& where = "1=1") { return count("job_quenue", "kode_produk <> '-' AND " + where); }

    OtherTerminal other{home, 2};
};

TEST_F(PurchaseRaceTest, SameRequestOnTwoTerminalsIsQueuedOnce) {
    constexpr int kRounds = 12;
    race(kRounds, [](PurchaseProcessor& purchase, int round) {
        // Both forms: the product form and the keyword form.
        const std::string tujuan = "0812345600" + std::to_string(10 + round);
        if (round % 2 == 0) {
            purchase.TrxWithProduk("DA0001", "demoagen@p2p", "S?25000." + tujuan + ".3333", 1);
        } else {
            std::string number = "demoagen@p2p", text = "ISI " + tujuan + " 10 3333";
            purchase.TrxIsi("DA0001", number, text, 1);
        }
    });
    EXPECT_EQ(productJobs(), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT tujuan) FROM job_quenue WHERE kode_produk <> '-'"), std::to_string(kRounds));
    // The second copy of each request was answered, not dropped.
    EXPECT_EQ(count("job_quenue", "kode_produk = '-' AND tujuan = 'demoagen@p2p'"), static_cast<std::size_t>(kRounds));
}

TEST_F(PurchaseRaceTest, TwoTerminalsStopAtTheResellersLimit) {
    // S10 costs the agent 10500 and a waiting S10 job counts at 10600: the ninth purchase passes
    // from 10500 + 8 x 10600 = 95300, the tenth needs more than 10500 + 9 x 10600 = 105900.
    sql("UPDATE reseller SET deposit = 100000 WHERE kode_reseller = 'DA0001';\n"
        "DELETE FROM transaksi WHERE kode_reseller = 'DA0001';"); // nothing else waiting
    std::atomic<int> serial{0};
    race(12, [&](PurchaseProcessor& purchase, int) {
        std::string number = "demoagen@p2p";
        std::string text = "ISI 08123457" + std::to_string(1000 + serial++) + " 10 3333";
        purchase.TrxIsi("DA0001", number, text, 1);
    });
    EXPECT_EQ(productJobs("kode_reseller = 'DA0001'"), 9u);
    EXPECT_EQ(count("job_quenue", "kode_produk = '-' AND pesan LIKE 'Saldo tidak cukup%'"), 15u);
}

} // namespace
} // namespace qovrel::test
