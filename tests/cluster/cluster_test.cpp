// Three terminals, one on each node of a Galera cluster, working for the same resellers at once.
#include "foundation/config_values.h"
#include "foundation/text.h"
#include "processing/cls_proses.h"
#include "processing/purchase.h"
#include "rules/reply.h"
#include "services/account_services.h"
#include "support/test_db.h"

#include "cluster_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace qovrel::test {
namespace {

class ClusterTest : public DbTest {
protected:
    void SetUp() override {
        ASSERT_EQ(envList("QOVREL_GALERA_PORTS").size(), 3u) << "run through tests/cluster/on-cluster";
        DbTest::SetUp();
        causalReads(db, true);
        useDemoInstallation();
        // A wrong PIN costs 100.
        sql("UPDATE configuration SET biaya = 100 WHERE kode = 'UserTidakDikenal';");
        for (int n = 0; n < 3; ++n) {
            auto t = std::make_unique<OtherTerminal>(home, n + 1, nodeConnection(n));
            causalReads(t->db, true); // the node has the fixture before its terminal starts
            t->db.query("SELECT COUNT(*) AS n FROM reseller");
            causalReads(t->db, false);
            t->rt.resellerPrioritasItems = 2;
            t->rt.potongDepositDiAwal = static_cast<int>(BalasanAngka(t->ctx, "Potong deposit reseller di awal transaksi"));
            getConfig(t->ctx);
            terminals.push_back(std::move(t));
        }
    }

    std::vector<std::unique_ptr<OtherTerminal>> terminals;
};

struct Reseller {
    const char* kode;
    const char* identity;
    const char* pin;
};
constexpr Reseller kResellers[] = {{"DA0001", "demoagen@p2p", "3333"}, {"DD0001", "demodealer@p2p", "2222"}};

TEST_F(ClusterTest, TerminalsOnThreeNodesChargeEveryFeeAndQueueEachRequestOnce) {
    constexpr int kWrongPins = 12;   // per terminal and reseller
    constexpr int kDestinations = 8; // per reseller, each requested on every terminal
    std::map<std::string, std::int64_t> before;
    for (const Reseller& r : kResellers)
        before[r.kode] = std::stoll(scalar(std::string("SELECT deposit FROM reseller WHERE kode_reseller = '") + r.kode + "'"));

    std::barrier start(3);
    auto work = [&](OtherTerminal& t) {
        PurchaseProcessor purchase(t.ctx);
        NoAccountServices services;
        ClsProses proses(t.ctx, purchase, services);
        auto msg = [&](const Reseller& r, const std::string& text) {
            if (!proses.TrxWithProduk(r.kode, r.identity, text, t.rt.NomorTerminal))
                proses.ProsesSMSmasuk(r.kode, r.identity, text, t.ctx.now(), 1, t.rt.NomorTerminal);
        };
        start.arrive_and_wait();
        for (int i = 0; i < std::max(kWrongPins, kDestinations); ++i) {
            for (const Reseller& r : kResellers) {
                const std::string base = std::string(r.kode) == "DA0001" ? "0812345" : "0812346";
                if (i < kDestinations) {
                    // The same request on every terminal; product and keyword form by turns.
                    const std::string tujuan = base + std::to_string(10000 + i);
                    msg(r, i % 2 ? "ISI " + tujuan + " 10 " + r.pin : "S?25000." + tujuan + "." + r.pin);
                }
                if (i < kWrongPins) {
                    const std::string tujuan = base + std::to_string(20000 + 100 * t.rt.NomorTerminal + i);
                    msg(r, "ISI " + tujuan + " 10 9" + r.pin);
                }
            }
        }
    };
    std::vector<std::thread> threads;
    for (auto& t : terminals) threads.emplace_back(work, std::ref(*t));
    for (auto& th : threads) th.join();
    // A request that lost at commit on every run is answered as a fault and leaves nothing behind.
    const auto faultsFor = [&](const std::string& tujuan) {
        return count("job_quenue", "kode_produk = '-' AND pesan LIKE 'Maaf, permintaan [%" + tujuan + "%'");
    };
    EXPECT_EQ(count("job_quenue", "kode_produk = '-' AND pesan LIKE 'Maaf, permintaan [ISI 081234_2%'"), 0u)
        << "every wrong-PIN request was answered and charged";
    EXPECT_LT(count("job_quenue", "kode_produk = '-' AND pesan LIKE 'Maaf, permintaan [%'"), 3u * 2 * kDestinations / 4)
        << "most purchases get through";

    for (const Reseller& r : kResellers) {
        SCOPED_TRACE(r.kode);
        const std::string who = std::string("'") + r.kode + "'";
        // Every wrong-PIN reply has its fee in the ledger, and the deposit moved by exactly the fees.
        const std::size_t replies =
            count("job_quenue", std::string("kode_produk = '-' AND tujuan = '") + r.identity + "' AND pesan LIKE 'Maaf, PIN%'");
        const std::size_t fees = count("transaksi", "kode_reseller = " + who + " AND keterangan = 'Biaya Administrasi UserTidakDikenal'");
        EXPECT_EQ(replies, 3u * kWrongPins);
        EXPECT_EQ(fees, replies);
        const std::int64_t after = std::stoll(scalar("SELECT deposit FROM reseller WHERE kode_reseller = " + who));
        EXPECT_EQ(after, before[r.kode] - 100 * static_cast<std::int64_t>(fees));
        // The ledger rows chain from the first balance to the last without a gap or a repeat.
        std::set<std::int64_t> starts;
        for (const Row& row : db.query("SELECT deposit_awal, deposit_akhir FROM transaksi WHERE kode_reseller = ? AND "
                                       "keterangan = 'Biaya Administrasi UserTidakDikenal'",
                                       {std::string(r.kode)})) {
            EXPECT_EQ(row.integer("deposit_akhir"), row.integer("deposit_awal") - 100);
            starts.insert(row.integer("deposit_awal"));
        }
        EXPECT_EQ(starts.size(), fees);
        if (!starts.empty()) {
            EXPECT_EQ(*starts.rbegin(), before[r.kode]);
            EXPECT_EQ(*starts.begin(), after + 100);
        }
        // Each destination queued once, whichever terminal took it (none when all three requests
        // for it ended as faults).
        const std::string base = std::string(r.kode) == "DA0001" ? "0812345" : "0812346";
        for (int i = 0; i < kDestinations; ++i) {
            const std::string tujuan = base + std::to_string(10000 + i);
            const std::size_t expected = faultsFor(tujuan) == 3 ? 0u : 1u;
            EXPECT_EQ(count("job_quenue", "kode_produk <> '-' AND tujuan = '" + tujuan + "'"), expected) << tujuan;
        }
    }
    // Running numbers are distinct across the nodes.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT SUBSTRING_INDEX(trx_id, '#', 1)) = COUNT(*) FROM job_quenue "
                     "WHERE kode_produk <> '-'"),
              "1");
}

} // namespace
} // namespace qovrel::test
