// Many terminals on one database: purchases per second over 1, 2 and 4 terminals (threads with a
// connection each, on one server and, when given, spread over the nodes of a Galera cluster), the
// time from a text's arrival to its job row (p50, p99), the cost of a purchase against the length
// of the reseller's queue, and the latency of replies under a burst at one and at several jobs per
// delivery tick (the qovrel program over --link stdio).
//
//   scripts/db-start .run/db && . .run/db/env
//   scripts/galera-start .run/galera                 # optional: the cluster figures
//   QOVREL_GALERA_PORTS=$(. .run/galera/env; echo $QOVREL_GALERA_PORTS) build-test/bench/terminals/bench_terminals
//
// Arguments: [purchases per terminal (default 150)] [burst size (default 300; 0 leaves the latency out)]

#include "foundation/connect.h"
#include "foundation/text.h"
#include "processing/purchase.h"
#include "rules/credit_limit.h"
#include "support/test_db.h"

#include "../../tests/link/qovrel_process.h"
#include "../../tests/rules/other_terminal.h"

#include <fmt/format.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

using namespace qovrel;
using namespace qovrel::test;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Resellers BR01 to BR16 are created in prepare, and the purchases rotate through them.
constexpr int kResellers = 16;

// Takes the sample at index floor(p·n) of a sorted copy, capped at n−1, and returns 0 for an empty
// list. For 150 samples, p 0.99 gives index 148 and p 0.5 gives index 75.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// An unset or empty variable gives an empty list; otherwise the value is split on commas.
std::vector<std::string> envList(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? split(v, ",") : std::vector<std::string>{};
}

// Where the terminals connect: the one server, or the nodes of the cluster by turns.
struct Target {
    std::string name;
    ServerEnv server;
    std::vector<std::string> ports; // empty: the server's own port
    // Terminal t goes to ports[t mod count]; with 3 ports, terminal 4 lands on ports[1]. The
    // socket is cleared so the connection uses that TCP port rather than a local socket.
    std::string connection(const std::string& database, int terminal) const {
        ServerEnv s = server;
        if (!ports.empty()) {
            s.port = ports[static_cast<std::size_t>(terminal) % ports.size()];
            s.socket.clear();
        }
        return s.connectionString(database);
    }
};

// The demo installation plus resellers BR01.. with deposits that never run out.
void prepare(Database& db, const std::filesystem::path& home) {
    // Every call wipes the tables and reloads the demo data, so each measurement starts from the
    // same state.
    ScratchDatabase::instance().clearTables(db);
    runSqlFile(db, sourceFile("schema/demo.sql"));
    for (int r = 1; r <= kResellers; ++r) {
        const std::string code = fmt::format("BR{:02}", r);
        db.execute("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, kode_upline, level, "
                   "kode_kelompok) VALUES (?, 'Bench', 2000000000, '1234', 1, 'DD0001', 3, 'UMUM')",
                   {code});
        // The sender number benchBRnn@p2p is the one the purchases and the reply test use. Its
        // challenge starts empty; replyLatency sets it for BR01.
        db.execute("INSERT INTO hp_reseller (kode_reseller, hp, challenge, opr) VALUES (?, ?, '', '')",
                   {code, "bench" + code + "@p2p"});
    }
    std::filesystem::create_directories(home / "log");
    // Copies opcode.ini into the home directory the terminals are given.
    std::ifstream in(sourceFile("example/opcode.ini"), std::ios::binary);
    std::ofstream(home / "opcode.ini", std::ios::binary) << in.rdbuf();
}

struct Run {
    double perSecond = 0;
    std::vector<double> ms; // one per purchase: arrival to job row
    int faults = 0;
};

// `terminals` threads, each with its own connection, each sending `perTerminal` purchases of its
// own destinations for resellers taken by turns (so terminals compete for the same resellers).
Run purchases(const Target& target, const std::filesystem::path& home, int terminals, int perTerminal, int round) {
    // Terminal numbers start at 1, and each terminal gets its own connection, chosen by its index
    // through Target::connection.
    std::vector<std::unique_ptr<OtherTerminal>> ts;
    for (int t = 0; t < terminals; ++t) {
        ts.push_back(std::make_unique<OtherTerminal>(home, t + 1,
                                                     target.connection(ScratchDatabase::instance().name(), t)));
        // Set on every terminal before any thread starts.
        ts.back()->rt.resellerPrioritasItems = 2;
    }
    std::vector<std::vector<double>> samples(static_cast<std::size_t>(terminals));
    std::atomic<int> faults{0};
    // The barrier counts the main thread as well. The clock starts just before the main thread
    // arrives, so building each PurchaseProcessor is left out of the measured time.
    std::barrier start(terminals + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < terminals; ++t)
        threads.emplace_back([&, t] {
            PurchaseProcessor purchase(ts[static_cast<std::size_t>(t)]->ctx);
            start.arrive_and_wait();
            for (int i = 0; i < perTerminal; ++i) {
                // Terminal t's purchase i goes to BR(1 + (i+t) mod 16). For example, t=0,i=1 and
                // t=1,i=0 both go to BR02, so terminals hit the same resellers at the same time.
                const std::string code = fmt::format("BR{:02}", 1 + (i + t) % kResellers);
                // Destination = 0812, then round mod 10, then the terminal, then i in five digits.
                // Round 2, terminal 3, i 42 gives 08122300042, which is distinct within a round.
                const std::string tujuan = fmt::format("0812{}{}{:05}", round % 10, t, i);
                std::string number = "bench" + code + "@p2p";
                std::string text = "ISI " + tujuan + " 10 1234";
                const auto begin = SteadyClock::now();
                // A failing purchase is counted, and only the first message is printed. Its time
                // is still recorded as a sample.
                try {
                    purchase.TrxIsi(code, number, text, 1);
                } catch (const std::exception& e) {
                    if (faults++ == 0) std::fprintf(stderr, "first fault: %s\n", e.what());
                }
                samples[static_cast<std::size_t>(t)].push_back(
                    std::chrono::duration<double, std::milli>(SteadyClock::now() - begin).count());
            }
        });
    const auto begin = SteadyClock::now();
    start.arrive_and_wait();
    for (auto& th : threads) th.join();
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - begin).count();
    Run run;
    for (auto& s : samples) run.ms.insert(run.ms.end(), s.begin(), s.end());
    // The rate counts every purchase, including the faulted ones, over the time from the barrier
    // to the last join.
    run.perSecond = static_cast<double>(run.ms.size()) / seconds;
    run.faults = faults;
    return run;
}

void scaling(const Target& target, const std::filesystem::path& home, int perTerminal) {
    Database db;
    db.open(target.connection(ScratchDatabase::instance().name(), 0));
    std::printf("\n== %s: purchases (keyword form, %d resellers, distinct destinations)\n", target.name.c_str(),
                kResellers);
    std::printf("%-10s %12s %10s %10s %8s %8s\n", "terminals", "purchases/s", "p50 ms", "p99 ms", "jobs", "faults");
    double one = 0;
    int round = 0;
    for (int terminals : {1, 2, 4}) {
        // prepare runs before each terminal count, so the jobs column belongs to that round alone.
        prepare(db, home);
        const Run r = purchases(target, home, terminals, perTerminal, round++);
        const auto jobs = db.query("SELECT COUNT(*) AS n FROM job_quenue WHERE kode_produk <> '-'").front().integer("n");
        // The ratio compares with one terminal's rate. For example, 200/s alone and 340/s with two
        // terminals prints x1.70 against an ideal of x2.
        if (terminals == 1) one = r.perSecond;
        std::printf("%-10d %12.1f %10.2f %10.2f %8lld %8d   (x%.2f of one terminal, ideal x%d)\n", terminals,
                    r.perSecond, percentile(r.ms, 0.5), percentile(r.ms, 0.99), static_cast<long long>(jobs), r.faults,
                    one > 0 ? r.perSecond / one : 0, terminals);
    }
}

// One terminal's purchase, and the credit check alone, with 0..5000 jobs already waiting.
void queueLength(const Target& target, const std::filesystem::path& home) {
    Database db;
    db.open(target.connection(ScratchDatabase::instance().name(), 0));
    prepare(db, home);
    OtherTerminal t(home, 1, target.connection(ScratchDatabase::instance().name(), 0));
    t.rt.resellerPrioritasItems = 2;
    PurchaseProcessor purchase(t.ctx);
    std::printf("\n== %s: cost of a purchase against the reseller's waiting jobs\n", target.name.c_str());
    std::printf("%-8s %14s %16s\n", "waiting", "purchase ms", "credit check ms");
    int waiting = 0;
    int serial = 0;
    // waiting only grows, so each level adds just the difference: 500, then 1500, then 3000 rows.
    // They are inserted in statements of up to 500 rows.
    for (int target_ : {0, 500, 2000, 5000}) {
        while (waiting < target_) {
            std::string values;
            for (int k = 0; k < 500 && waiting < target_; ++k, ++waiting)
                values += fmt::format("{}('S?', '0899{:06}', 'x', 'BR01', 'benchBR01@p2p', 1, 3, '{}#1#25000')",
                                      values.empty() ? "" : ",", waiting, 900000 + waiting);
            db.executeDirect("INSERT INTO job_quenue (kode_produk, tujuan, pesan, kode_reseller, hp_reseller, "
                             "line_gate, terminal, trx_id) VALUES " + values);
        }
        std::vector<double> whole, check;
        for (int i = 0; i < 30; ++i) {
            std::string number = "benchBR01@p2p";
            // serial runs across all levels, so every purchase has a new destination, starting at
            // 0813000000.
            std::string text = fmt::format("ISI 0813{:06} 10 1234", serial++);
            auto begin = SteadyClock::now();
            purchase.TrxIsi("BR01", number, text, 1);
            whole.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - begin).count());
            begin = SteadyClock::now();
            // The credit check is timed on its own right after each purchase; its median is the
            // third column.
            NilaiAntrian(t.ctx, "BR01");
            check.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - begin).count());
        }
        std::printf("%-8d %14.2f %16.3f\n", waiting, percentile(whole, 0.5), percentile(check, 0.5));
        // Only the purchases' own 0813 jobs are removed. The 0899 filler rows stay, so the next
        // level builds on them.
        db.execute("DELETE FROM job_quenue WHERE kode_reseller = 'BR01' AND tujuan LIKE '0813%'");
    }
}

// The qovrel program over --link stdio, terminal 5: `burst` balance inquiries written at once;
// the time from writing a request to reading its reply (not the acknowledgement).
void replyLatency(const std::filesystem::path& home, int burst, int jobsPerTick) {
    Database db;
    // This test always uses the one scratch server, not the cluster.
    ScratchDatabase::instance().open(db);
    prepare(db, home);
    db.executeDirect("INSERT INTO terminal (terminal, modul, status, kode_kelompok, hide) VALUES (5, 'Qovrel', 1, '', 0)");
    db.executeDirect("DELETE FROM terminal WHERE terminal <> 5 AND modul = 'Qovrel Bridge'");
    {
        const ServerEnv& s = ScratchDatabase::instance().server();
        // The child reads its database from this file, written with CRLF line ends. The password
        // is not written.
        std::ofstream ini(home / "Setting.ini");
        ini << "[Database]\r\nDriver=MariaDB Unicode\r\nServer=" << s.host << "\r\nPort=" << s.port
            << "\r\nDatabase=" << ScratchDatabase::instance().name() << "\r\nUID=" << s.user << "\r\nSocket=" << s.socket
            << "\r\n";
    }
    TempDir config;
    // These settings are saved under the config directory that XDG_CONFIG_HOME points to in the
    // child's environment.
    saveChildSetting(config.path, "Tarsim 2018", "Qovrel Setting", "Qovrel Center PeerName #5", "benchBR01");
    saveChildSetting(config.path, "Tarsim 2018", "Qovrel Setting", "Qovrel Jobs Per Tick #5", std::to_string(jobsPerTick));
    SystemClock clock;
    const clsUtility util(home.string(), clock);
    // The challenge is stored for benchBR01@p2p before the program starts.
    db.execute("UPDATE hp_reseller SET challenge = ? WHERE hp = 'benchBR01@p2p'",
               {util.MakeChallenge("benchbr01@p2p", util.ChallengeKey())});

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.path.string()));
    // The offscreen platform lets the program run without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QOVREL_BIN, {"--home", QString::fromStdString(home.string()), "--headless", "--link", "stdio",
                         "Terminal #5@@Bench@@1@@"});
    if (!p.waitForStarted(10000)) {
        std::printf("qovrel did not start\n");
        return;
    }
    // Wait until the terminal reads its link (its first console line).
    p.waitForReadyRead(15000);
    // All start times are taken just before the single write, so they are nearly the same. The nth
    // balance reply is measured against the nth of them, in arrival order.
    std::vector<SteadyClock::time_point> sent;
    std::string all;
    for (int i = 0; i < burst; ++i) all += "SALDO 1234\n";
    for (int i = 0; i < burst; ++i) sent.push_back(SteadyClock::now());
    p.write(all.data(), static_cast<qint64>(all.size()));
    std::vector<double> waited;
    std::string pending;
    // The deadline scales with the burst: 300 inquiries allow 360 s.
    const auto deadline = SteadyClock::now() + std::chrono::seconds(burst + 60);
    while (waited.size() < static_cast<std::size_t>(burst) && SteadyClock::now() < deadline) {
        // With no output for a second, the loop keeps waiting until the deadline.
        if (!p.waitForReadyRead(1000)) continue;
        pending += p.readAllStandardOutput().toStdString();
        // Complete lines are taken out, and a partial line stays in pending until its newline
        // arrives.
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            // The balance answer (the acknowledgement says the request was received).
            if (line.rfind("Saldo", 0) == 0 || line.find("Sisa Saldo") != std::string::npos)
                waited.push_back(std::chrono::duration<double>(SteadyClock::now() - sent[waited.size()]).count());
        }
    }
    // Closing stdin comes before waiting up to 30 s for the program to exit.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    std::printf("%-14d %8zu %10.1f %10.1f %10.1f\n", jobsPerTick, waited.size(), percentile(waited, 0.5),
                percentile(waited, 0.99), waited.empty() ? 0 : *std::max_element(waited.begin(), waited.end()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric argument gives 0 through atoi.
    const int perTerminal = argc > 1 ? std::atoi(argv[1]) : 150;
    const int burst = argc > 2 ? std::atoi(argv[2]) : 300;
    // The home directory is a fixed path under the system temp directory, reused from run to run.
    const auto home = std::filesystem::temp_directory_path() / "qovrel-bench-terminals";
    std::filesystem::create_directories(home);

    std::vector<Target> targets{{"one server", ScratchDatabase::instance().server(), {}}};
    if (const auto ports = envList("QOVREL_GALERA_PORTS"); !ports.empty()) {
        // The scratch database is made on the cluster too, through its first node.
        targets.push_back({"cluster (terminal n on node n mod 3)", ScratchDatabase::instance().server(), ports});
    }
    for (const Target& target : targets) {
        // For the cluster, the scratch database and the tarsim schema are created through the
        // first node before the measurements, and the database is dropped again afterwards.
        if (!target.ports.empty()) {
            Database admin;
            ServerEnv s = target.server;
            s.port = target.ports[0];
            s.socket.clear();
            admin.open(s.connectionString(s.name));
            admin.executeDirect("CREATE DATABASE IF NOT EXISTS `" + ScratchDatabase::instance().name() + "`");
            Database scratch;
            scratch.open(s.connectionString(ScratchDatabase::instance().name()));
            runSqlFile(scratch, sourceFile("schema/tarsim.sql"));
        }
        scaling(target, home, perTerminal);
        queueLength(target, home);
        if (!target.ports.empty()) {
            Database admin;
            ServerEnv s = target.server;
            s.port = target.ports[0];
            s.socket.clear();
            admin.open(s.connectionString(s.name));
            admin.executeDirect("DROP DATABASE IF EXISTS `" + ScratchDatabase::instance().name() + "`");
        }
    }

    // A burst of 0 or less ends the run before the latency test.
    if (burst <= 0) return 0;
    std::printf("\n== reply latency: %d balance inquiries at once to one terminal (qovrel --link stdio), seconds\n",
                burst);
    std::printf("%-14s %8s %10s %10s %10s\n", "jobs per tick", "replies", "p50 s", "p99 s", "max s");
    // Each setting starts a fresh program on freshly prepared data.
    for (int jobs : {1, 5, 20}) replyLatency(home, burst, jobs);
    return 0;
}
