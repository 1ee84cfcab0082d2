// Price computation and the deposit/credit-limit check of an agent at the end of a three-level
// upline chain: statements sent and time per call through the rules (database layer, gateways)
// against the same statements sent straight through the ODBC C API, in the same run.
//
// Run with the private server's environment: scripts/db-start DIR && . DIR/env && bench_pricing [N]

#include "foundation/context.h"
#include "foundation/db/database.h"
#include "rules/credit_limit.h"
#include "rules/pricing.h"
#include "support/fakes.h"
#include "support/test_db.h"

#include "direct_odbc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace qovrel;
using SteadyClock = std::chrono::steady_clock;

namespace {

using bench::Rows;

// The hand-written side: the same statements as the rules, text values.
struct Direct : bench::DirectOdbc {
    using DirectOdbc::DirectOdbc;
    Rows query(const std::string& sql, const std::vector<std::string>& values) {
        return run(sql, std::vector<Param>(values.begin(), values.end()));
    }
};

// Turns text into a number; empty text, which is what run returns for NULL, gives 0, as does
// non-numeric text.
long long num(const std::string& s) { return std::atoll(s.c_str()); }

// The same statements and arithmetic as the rules, without the layer and the overflow checks.
long long directPrice(Direct& d, const std::string& reseller, const std::string& product) {
    const Rows r = d.query("SELECT kode_reseller, nama_reseller, deposit, alamat, pin, status, manual, terminal, "
                           "kode_upline, level, kode_kelompok FROM reseller WHERE kode_reseller = ? LIMIT 1",
                           {reseller});
    // An unknown reseller gives -1 with no further queries.
    if (r.empty()) return -1;
    const std::string kelompok = r[0][10];
    const long long level = num(r[0][9]);
    // This is the product's list price, used only as the last fallback at the end.
    const Rows base = d.query("SELECT harga_jual FROM produk WHERE kode_produk = ? LIMIT 1", {product});
    long long agen = 0;
    std::string current = reseller;
    // Walks up the chain once per level: each harga_agen row names the next code in kode_produk
    // and adds its rebat. With the fixture, A→U1 (30), U1→U2 (20) and U2→U3 (10) give agen = 60; a
    // missing row stops the walk early.
    for (long long step = 1; step <= level; ++step) {
        const Rows up = d.query("SELECT kode_produk, rebat FROM harga_agen WHERE kode_kelompok = ? AND "
                                "kode_reseller = ? ORDER BY id LIMIT 1",
                                {kelompok, current});
        if (up.empty()) break;
        current = up[0][0];
        agen += num(up[0][1]);
    }
    const Rows k = d.query("SELECT harga, harga_master, harga_dealer, rebat, rebat_master, rebat_dealer FROM kelompok "
                           "WHERE kode_kelompok = ? AND kode_produk = ? ORDER BY id LIMIT 1",
                           {kelompok, product});
    long long harga = 0, master = 0, dealer = 0, rebat = 0, rmaster = 0, rdealer = 0;
    // With no kelompok row, all six figures stay 0.
    if (!k.empty()) {
        harga = num(k[0][0]), master = num(k[0][1]), dealer = num(k[0][2]);
        rebat = num(k[0][3]), rmaster = num(k[0][4]), rdealer = num(k[0][5]);
    }
    // Level 1 takes harga_master with no rebate, level 2 takes harga_dealer with rebat_master, and
    // any other level takes harga with rebat + rebat_dealer. A nonzero chain rebate then overrides
    // both. Fixture (level 3): 10350 and 75 become price 10150 + 60 = 10210 and rebate 60.
    long long price = harga, rebate = rebat + rdealer;
    if (level == 1) price = master, rebate = 0;
    if (level == 2) price = dealer, rebate = rmaster;
    if (agen != 0 && price != 0) rebate = agen, price = master + agen;
    // This is the highest selling price among active parsing rows. In the fixture 10300 and 10320
    // are active and 11000 is not, so ceiling is 10320.
    const Rows c = d.query("SELECT MAX(harga_jual) AS harga_jual FROM parsing WHERE kode_produk = ? AND active = '1'",
                           {product});
    const long long ceiling = c.empty() ? 0 : num(c[0][0]);
    // With a chain rebate, the net t = 10210 − 60 = 10150 is compared with the ceiling. Since
    // 10150 ≤ 10320, g stays 10210. Above the ceiling the result would be ceiling + rebate; a zero
    // price falls back to a positive ceiling.
    const long long t = agen != 0 ? price - rebate : price;
    long long g = price;
    if (t > ceiling) g = ceiling + rebate;
    else if (price == 0 && ceiling > 0) g = ceiling;
    // A zero result falls back to the product's list price, or to 0 when the product is missing.
    return g != 0 ? g : (base.empty() ? 0 : num(base[0][0]));
}

bool directLimit(Direct& d, const std::string& reseller, const std::string& product) {
    // Available money is deposit plus credit, 1000000 + 50000 = 1050000 in the fixture; a missing
    // row counts as 0.
    const Rows dep = d.query("SELECT deposit FROM reseller WHERE kode_reseller = ? LIMIT 1", {reseller});
    const Rows kredit = d.query("SELECT deposit_kredit FROM reseller_log WHERE kode_reseller = ? LIMIT 1", {reseller});
    long long available = (dep.empty() ? 0 : num(dep[0][0])) + (kredit.empty() ? 0 : num(kredit[0][0]));
    const long long price = directPrice(d, reseller, product);
    long long waiting = 0;
    // The range-for keeps the returned rows alive for the whole loop. They are already copied out
    // of the statement, so the nested query on another SQL text can run inside it. Fixture: P10
    // (10500) and P5 (5500) add 16000.
    for (const auto& job : d.query("SELECT kode_produk FROM job_quenue WHERE kode_reseller = ? ORDER BY id", {reseller})) {
        const Rows p = d.query("SELECT harga_jual FROM produk WHERE kode_produk = ? LIMIT 1", {job[0]});
        if (!p.empty()) waiting += num(p[0][0]);
    }
    // An aggregate without GROUP BY returns one row. When nothing matches, its NULL reads as empty
    // text and counts as 0. Fixture: 10210, so waiting ends at 26210.
    const Rows pending = d.query(
        "SELECT SUM(harga_beli) AS total FROM transaksi_ WHERE status = '2' AND kode_reseller = ?", {reseller});
    if (!pending.empty()) waiting += num(pending[0][0]);
    // True means refused, which happens when available money is not above price plus waiting. In
    // the fixture 1050000 > 10210 + 26210, so false is returned.
    return !(available > price + waiting);
}

struct Timing {
    double layerUs = 0, directUs = 0;
    std::uint64_t layerStatements = 0, directStatements = 0;
};

// Average wall time per call over n calls; e.g. 1000 calls in 250000 us give 250 us.
double microsPerCall(int n, const std::function<void()>& body) {
    const auto start = SteadyClock::now();
    for (int i = 0; i < n; ++i) body();
    return std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count() / n;
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = 5;
    auto& scratch = test::ScratchDatabase::instance();
    Database db;
    scratch.open(db);
    scratch.clearTables(db);
    // Agent A at the end of the chain A -> U1 -> U2 -> U3, every step with a row; two queued
    // jobs and one waiting transaction, so every statement of the check runs.
    test::runSqlText(db, R"(
INSERT INTO produk (kode_produk, nama_produk, harga_jual, status) VALUES ('P10', 'Pulsa 10', 10500, 1), ('P5', 'Pulsa 5', 5500, 1);
INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga, harga_master, harga_dealer, rebat, rebat_master, rebat_dealer) VALUES ('G', 'P10', 1, 10350, 10150, 10250, 25, 50, 50);
INSERT INTO parsing (kode_produk, terminal, active, harga_jual) VALUES ('P10', 1, 1, 10300), ('P10', 2, 1, 10320), ('P10', 3, 0, 11000);
INSERT INTO reseller (kode_reseller, nama_reseller, deposit, status, level, kode_kelompok) VALUES ('A', 'Agen', 1000000, 1, 3, 'G');
INSERT INTO harga_agen (kode_kelompok, kode_reseller, kode_produk, rebat) VALUES ('G', 'A', 'U1', 30), ('G', 'U1', 'U2', 20), ('G', 'U2', 'U3', 10);
INSERT INTO reseller_log (kode_reseller, deposit_kredit) VALUES ('A', 50000);
INSERT INTO job_quenue (datetime, kode_produk, tujuan, pesan, kode_reseller, hp_reseller, terminal) VALUES (NOW(), 'P10', '0811', 'x', 'A', '0812', 1), (NOW(), 'P5', '0813', 'x', 'A', '0812', 1);
INSERT INTO transaksi_ (kode_transaksi, kode_produk, kode_reseller, harga_beli, status) VALUES ('1', 'P10', 'A', 10210, 2);
)");

    // Scratch home directory for clsUtility; it is removed before main returns.
    const auto home = std::filesystem::temp_directory_path() / "qovrel-bench-pricing";
    std::filesystem::create_directories(home);
    test::FakeClock clock;
    NullEventPump pump;
    test::RecordingConsole console;
    test::RecordingMonitor monitor;
    MemorySettingsStore store;
    Runtime rt;
    rt.NomorTerminal = 5;
    KeywordTable keywords;
    clsUtility util(home.string(), clock);
    Context ctx{db, util, clock, store, console, pump, monitor, rt, keywords};
    Direct direct(scratch.server().connectionString(scratch.name()));

    // Both paths must agree before they are timed.
    const std::string layerPrice = CekHrg(ctx, "A", "P10");
    const long long directPriceValue = directPrice(direct, "A", "P10");
    const bool layerRefused = ExecuteLimitSaldo(ctx, "P10", "A", "0812", "0811", "5");
    const bool directRefused = directLimit(direct, "A", "P10");
    // The layer returns the price as text, so the direct number is formatted the same way. Any
    // mismatch in price or refusal ends the run with status 1 before timing starts.
    if (layerPrice != std::to_string(directPriceValue) || layerRefused != directRefused) {
        std::fprintf(stderr, "paths disagree: price %s vs %lld, refused %d vs %d\n", layerPrice.c_str(),
                     directPriceValue, layerRefused, directRefused);
        return 1;
    }

    // Counts the statements of one call as the difference of a counter read before and after it.
    auto statementsOf = [](auto& counter, const std::function<void()>& call) {
        const std::uint64_t before = counter();
        call();
        return counter() - before;
    };
    auto layerCount = [&] { return db.statementsIssued(); };
    auto directCount = [&] { return direct.issued; };

    Timing price, limit;
    price.layerStatements = statementsOf(layerCount, [&] { CekHrg(ctx, "A", "P10"); });
    // With the fixture, the direct price sends 7 statements: reseller, produk, three harga_agen,
    // kelompok and parsing. The limit sends 13: two balance reads, those 7, the job list, two
    // produk reads and the pending sum.
    price.directStatements = statementsOf(directCount, [&] { directPrice(direct, "A", "P10"); });
    limit.layerStatements = statementsOf(layerCount, [&] { ExecuteLimitSaldo(ctx, "P10", "A", "0812", "0811", "5"); });
    limit.directStatements = statementsOf(directCount, [&] { directLimit(direct, "A", "P10"); });

    // Rounds alternate the paths so that drift of the machine touches both alike; the best round counts.
    std::vector<double> pl, pd, ll, ld;
    // Within a round the four measurements always run in this order, each over n calls.
    for (int r = 0; r < rounds; ++r) {
        pl.push_back(microsPerCall(n, [&] { CekHrg(ctx, "A", "P10"); }));
        pd.push_back(microsPerCall(n, [&] { directPrice(direct, "A", "P10"); }));
        ll.push_back(microsPerCall(n, [&] { ExecuteLimitSaldo(ctx, "P10", "A", "0812", "0811", "5"); }));
        ld.push_back(microsPerCall(n, [&] { directLimit(direct, "A", "P10"); }));
    }
    // best takes the fastest round. median sorts a copy and, with five rounds, takes the third.
    auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("agent, three-level chain, price %s; %d calls x %d rounds\n", layerPrice.c_str(), n, rounds);
    std::printf("%-20s %6s %6s %12s %12s %12s %12s %7s\n", "call", "stmts", "direct", "layer best", "direct best",
                "layer med", "direct med", "ratio");
    // ratio is the layer median over the direct median; above 1 means the layer is slower.
    std::printf("%-20s %6llu %6llu %10.1fus %10.1fus %10.1fus %10.1fus %7.3f\n", "CekHrg",
                (unsigned long long)price.layerStatements, (unsigned long long)price.directStatements, best(pl),
                best(pd), median(pl), median(pd), median(pl) / median(pd));
    std::printf("%-20s %6llu %6llu %10.1fus %10.1fus %10.1fus %10.1fus %7.3f\n", "ExecuteLimitSaldo",
                (unsigned long long)limit.layerStatements, (unsigned long long)limit.directStatements, best(ll),
                best(ld), median(ll), median(ld), median(ll) / median(ld));
    std::filesystem::remove_all(home);
    return 0;
}
