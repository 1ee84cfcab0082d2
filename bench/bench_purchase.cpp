// A purchase request from its text to its job and inbox rows, in the keyword and the product form,
// against the demo installation: requests per second and statements per request through the
// purchase code, against the same statement sequence (recorded from the purchase code, values
// included) replayed straight through the ODBC C API in the same run.
//
// Run with the private server's environment: scripts/db-start DIR && . DIR/env && bench_purchase [N]

#include "foundation/context.h"
#include "foundation/db/database.h"
#include "processing/purchase.h"
#include "support/fakes.h"
#include "support/test_db.h"

#include "direct_odbc.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace qovrel;
using SteadyClock = std::chrono::steady_clock;

namespace {

struct Recorded {
    std::string sql;
    Database::Params params;
};

// The hand-written side replays a recorded statement sequence.
struct Direct : bench::DirectOdbc {
    using DirectOdbc::DirectOdbc;
    std::size_t run(const Recorded& r) { return DirectOdbc::run(r.sql, r.params).size(); }
};

struct Form {
    const char* name = "";
    std::function<void()> request;
    std::vector<Recorded> sequence;
    std::uint64_t statements = 0;
    std::vector<double> layerUs, directUs; // one sample per request
    double layerCpuUs = 0, directCpuUs = 0; // this process's CPU time, summed
};

// CPU time of this thread in microseconds: the client's own share of a request.
double cpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 300;
    const int rounds = 5;
    auto& scratch = test::ScratchDatabase::instance();
    Database db;
    scratch.open(db);
    scratch.clearTables(db);
    test::runSqlFile(db, test::sourceFile("schema/demo.sql"));

    const auto home = std::filesystem::temp_directory_path() / "qovrel-bench-purchase";
    std::filesystem::create_directories(home);
    {
        std::ifstream in(test::sourceFile("example/opcode.ini"), std::ios::binary);
        std::ofstream out(home / "opcode.ini", std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
    }
    test::FakeClock clock;
    NullEventPump pump;
    NullConsole console;
    test::RecordingMonitor monitor;
    MemorySettingsStore store;
    Runtime rt;
    rt.NomorTerminal = 1;
    rt.potongDepositDiAwal = 1;
    rt.resellerPrioritasItems = 2;
    KeywordTable keywords;
    clsUtility util(home.string(), clock);
    Context ctx{db, util, clock, store, console, pump, monitor, rt, keywords};
    PurchaseProcessor purchase(ctx);
    Direct direct(scratch.server().connectionString(scratch.name()));

    // What one request leaves behind is removed after it (not timed), so every request is the first.
    Database cleaner;
    scratch.open(cleaner);
    auto clean = [&] {
        cleaner.execute("DELETE FROM job_quenue");
        cleaner.execute("DELETE FROM inbox");
    };
    auto jobs = [&] { return cleaner.query("SELECT id FROM job_quenue WHERE kode_produk <> '-'").size(); };

    std::vector<Form> forms;
    forms.resize(2);
    forms[0].name = "keyword ISI";
    forms[0].request = [&] {
        std::string number = "demoagen@p2p", text = "ISI 081234567891 10 3333";
        purchase.TrxIsi("DA0001", number, text, 1);
    };
    forms[1].name = "product S?25000";
    forms[1].request = [&] { purchase.TrxWithProduk("DA0001", "demoagen@p2p", "S?25000.081234567890.3333.9", 1); };

    for (Form& f : forms) {
        clean();
        std::vector<Recorded>* into = &f.sequence;
        db.setTrace([into](std::string_view sql, const Database::Params& params) {
            into->push_back({std::string(sql), params});
        });
        const std::uint64_t before = db.statementsIssued();
        f.request();
        f.statements = db.statementsIssued() - before;
        db.setTrace(nullptr);
        if (jobs() != 1) {
            std::fprintf(stderr, "%s: the request did not end as one job\n", f.name);
            return 1;
        }
        clean();
        for (const Recorded& r : f.sequence) direct.run(r);
        if (jobs() != 1) {
            std::fprintf(stderr, "%s: the replay did not end as one job\n", f.name);
            return 1;
        }
        clean();
    }

    // The paths alternate request by request, so that drift of the machine (other programs, the
    // server's log flushes) touches both alike; medians of single requests are compared.
    for (int r = 0; r < rounds; ++r) {
        for (Form& f : forms) {
            auto layer = [&] {
                const double c0 = cpuUs();
                const auto t0 = SteadyClock::now();
                f.request();
                f.layerUs.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count());
                f.layerCpuUs += cpuUs() - c0;
                clean();
            };
            auto replay = [&] {
                const double c0 = cpuUs();
                const auto t0 = SteadyClock::now();
                for (const Recorded& rec : f.sequence) direct.run(rec);
                f.directUs.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count());
                f.directCpuUs += cpuUs() - c0;
                clean();
            };
            // Which path goes first alternates too, so neither always follows the clean-up.
            for (int i = 0; i < n; ++i) {
                if (i % 2 == 0) {
                    layer();
                    replay();
                } else {
                    replay();
                    layer();
                }
            }
        }
    }
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return sum / static_cast<double>(v.size());
    };

    std::printf("demo agent DA0001, %d requests per form, each from text to job and inbox row; the replay sends\n"
                "the same statements with the same values through the ODBC C API; paths alternate request by request\n",
                n * rounds);
    // "paired" is the median of the ratios of neighbouring requests, the figure least moved by the
    // load of the machine.
    std::printf("%-16s %6s %12s %12s %10s %12s %12s %7s %7s %7s\n", "form", "stmts", "layer med", "direct med",
                "req/s", "layer mean", "direct mean", "ratio", "r.mean", "paired");
    for (const Form& f : forms) {
        std::vector<double> paired;
        for (std::size_t i = 0; i < f.layerUs.size(); ++i) paired.push_back(f.layerUs[i] / f.directUs[i]);
        std::printf("%-16s %6llu %10.1fus %10.1fus %10.0f %10.1fus %10.1fus %7.3f %7.3f %7.3f\n", f.name,
                    (unsigned long long)f.statements, median(f.layerUs), median(f.directUs), 1e6 / mean(f.layerUs),
                    mean(f.layerUs), mean(f.directUs), median(f.layerUs) / median(f.directUs),
                    mean(f.layerUs) / mean(f.directUs), median(paired));
    }
    std::printf("client CPU per request:");
    for (const Form& f : forms)
        std::printf("  %s %.0fus (replay %.0fus)", f.name, f.layerCpuUs / static_cast<double>(f.layerUs.size()),
                    f.directCpuUs / static_cast<double>(f.directUs.size()));
    std::printf("\n");
    if (std::getenv("BENCH_PURCHASE_SEQUENCE"))
        for (const Form& f : forms)
            for (const Recorded& r : f.sequence) std::printf("%s | %s\n", f.name, r.sql.c_str());
    std::printf("statements per request as sent by the database layer (%zu and %zu recorded for the replay)\n",
                forms[0].sequence.size(), forms[1].sequence.size());
    return 0;
}
