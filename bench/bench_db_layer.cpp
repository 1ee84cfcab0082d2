// Cost of the database layer per small indexed statement against the ODBC C API called
// directly with a prepared statement, on the same server in the same run.
//
// Run with the private server's environment: scripts/db-start DIR && . DIR/env && bench_db_layer [N]

#include "foundation/db/database.h"
#include "support/test_db.h"

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

using namespace qovrel;
using Steady = std::chrono::steady_clock;

namespace {

// Any ODBC return other than success, success with info or no data ends the process with status 1,
// so a failed statement never shows up as a fast sample.
void check(SQLRETURN rc, const char* what) {
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA) {
        std::fprintf(stderr, "ODBC failure in %s\n", what);
        std::exit(1);
    }
}

// The direct path: one prepared statement per SQL text, parameters bound by hand, rows fetched
// with SQLGetData, as a careful hand-written caller would do it.
struct Direct {
    // Environment and connection handles; the three statement handles are prepared once in the
    // constructor and reused by every call.
    SQLHENV env{};
    SQLHDBC dbc{};
    SQLHSTMT select{}, insert{}, update{};

    explicit Direct(const std::string& connection) {
        check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), "env");
        // ODBC requires the version attribute on the environment before a connection handle is
        // allocated from it.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), "dbc");
        check(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT),
              "connect");
        // These three texts are the same as the ones main passes to the layer, so both paths ask
        // the server for the same work.
        select = prepare("SELECT kode_reseller, nama_reseller, deposit FROM reseller WHERE kode_reseller = ?");
        insert = prepare("INSERT INTO inbox (datetime, pengirim, pesan, status, terminal) VALUES (NOW(), ?, ?, 1, 5)");
        update = prepare("UPDATE reseller SET deposit = deposit + ? WHERE kode_reseller = ?");
    }
    ~Direct() {
        for (SQLHSTMT s : {select, insert, update}) SQLFreeHandle(SQL_HANDLE_STMT, s);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    SQLHSTMT prepare(const char* sql) {
        SQLHSTMT s{};
        check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), "stmt");
        check(SQLPrepare(s, (SQLCHAR*)sql, SQL_NTS), "prepare");
        return s;
    }
    // Binds v by address: the driver reads v.data() and len only when SQLExecute runs, so both
    // must stay alive and unchanged until then. Column size and buffer length are v.size(); e.g.
    // "R42" binds 3 bytes.
    void bindText(SQLHSTMT s, int n, const std::string& v, SQLLEN& len) {
        len = static_cast<SQLLEN>(v.size());
        check(SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, v.size(), 0, (SQLPOINTER)v.data(),
                               len, &len),
              "bind");
    }
    long long selectOne(const std::string& code) {
        SQLLEN len;
        // Closes any cursor still open on the reused handle before binding and executing again.
        SQLFreeStmt(select, SQL_CLOSE);
        bindText(select, 1, code, len);
        check(SQLExecute(select), "execute");
        long long deposit = 0;
        char buf[512];
        SQLLEN ind;
        // Every column of each row is read into one buffer, but only the third, deposit, is kept.
        // The loop runs to the last row, so it returns that row's deposit, or 0 when no row
        // matches.
        while (SQLFetch(select) == SQL_SUCCESS) {
            SQLGetData(select, 1, SQL_C_CHAR, buf, sizeof buf, &ind);
            SQLGetData(select, 2, SQL_C_CHAR, buf, sizeof buf, &ind);
            SQLGetData(select, 3, SQL_C_CHAR, buf, sizeof buf, &ind);
            deposit = std::atoll(buf);
        }
        SQLFreeStmt(select, SQL_CLOSE);
        return deposit;
    }
    void insertOne(const std::string& sender, const std::string& text) {
        SQLLEN a, b;
        bindText(insert, 1, sender, a);
        bindText(insert, 2, text, b);
        check(SQLExecute(insert), "insert");
        SQLFreeStmt(insert, SQL_CLOSE);
    }
    void updateOne(long long delta, const std::string& code) {
        // ODBC ignores the buffer length of a fixed-size C type such as SQL_C_SBIGINT, so 0 is
        // passed; a = 0 only marks the value as not null.
        SQLLEN a = 0, b;
        SQLBIGINT d = delta;
        check(SQLBindParameter(update, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &d, 0, &a), "bind");
        bindText(update, 2, code, b);
        check(SQLExecute(update), "update");
        SQLLEN rows;
        SQLRowCount(update, &rows);
        SQLFreeStmt(update, SQL_CLOSE);
    }
};

// Returns this thread's CPU time in microseconds; e.g. tv_sec 2 and tv_nsec 500000 give 2000500.
double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// CPU time this program spent in each path (its own share of a call, whatever the server does).
double cpuLayer = 0, cpuDirect = 0;
// timed() adds to whatever this points at. It starts null, so it must point at cpuLayer or
// cpuDirect before the first timed() call.
double* cpuSink = nullptr;

// Time of one call, in microseconds.
template <class F>
double timed(F&& f) {
    // The CPU readings bracket the wall-clock span. The wall time is returned, while the CPU time
    // only accumulates through cpuSink.
    const double cpu = threadCpuUs();
    const auto start = Steady::now();
    f();
    const double us = std::chrono::duration<double, std::micro>(Steady::now() - start).count();
    *cpuSink += threadCpuUs() - cpu;
    return us;
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int rounds = 3;
    auto& scratch = test::ScratchDatabase::instance();
    Database layer;
    scratch.open(layer);
    scratch.clearTables(layer);
    // Seeds resellers R0 to R999 with deposit 100000; the keys used below cycle through these, so
    // every SELECT and UPDATE finds an existing row.
    for (int i = 0; i < 1000; ++i)
        layer.execute("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, status) VALUES (?, ?, 100000, 1)",
                      {"R" + std::to_string(i), "Reseller " + std::to_string(i)});
    // The direct path opens its own connection to the same scratch database, so both paths see the
    // same rows.
    Direct direct(scratch.server().connectionString(scratch.name()));

    struct Figure {
        const char* name;
        std::vector<double> layer, direct;
    } figures[] = {{"SELECT by key", {}, {}}, {"INSERT", {}, {}}, {"UPDATE by key", {}, {}}};

    // The two paths alternate call by call, and which one goes first alternates too, so that the
    // load of the machine and any cost of going first touch both alike; the figure is the median.
    auto pair = [](bool layerFirst, auto&& layerCall, auto&& directCall, Figure& f) {
        // Each runner points cpuSink at its own total before timing, so CPU time lands with the
        // path that spent it.
        auto runLayer = [&] {
            cpuSink = &cpuLayer;
            f.layer.push_back(timed(layerCall));
        };
        auto runDirect = [&] {
            cpuSink = &cpuDirect;
            f.direct.push_back(timed(directCall));
        };
        if (layerFirst) {
            runLayer();
            runDirect();
        } else {
            runDirect();
            runLayer();
        }
    };
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < n; ++i) {
            const bool layerFirst = (i % 2) == 0;
            // The key cycles with i; e.g. i = 1234 uses R234.
            const std::string code = "R" + std::to_string(i % 1000);
            pair(
                layerFirst,
                [&] {
                    layer.query("SELECT kode_reseller, nama_reseller, deposit FROM reseller WHERE kode_reseller = ?",
                                {code});
                },
                [&] { direct.selectOne(code); }, figures[0]);
            // Both paths insert a row on every call, so inbox grows by 2 × n × rounds rows, 18000
            // with the defaults.
            pair(
                layerFirst,
                [&] {
                    layer.execute(
                        "INSERT INTO inbox (datetime, pengirim, pesan, status, terminal) VALUES (NOW(), ?, ?, 1, 5)",
                        {code + "@0812", "S10.08123456789.1234"});
                },
                [&] { direct.insertOne(code + "@0812", "S10.08123456789.1234"); }, figures[1]);
            pair(
                layerFirst,
                [&] { layer.execute("UPDATE reseller SET deposit = deposit + ? WHERE kode_reseller = ?", {1, code}); },
                [&] { direct.updateOne(1, code); }, figures[2]);
        }
    }
    // Takes the vector by value, so nth_element reorders a copy. For an even count it picks the
    // upper middle, e.g. index 4500 of the 9000 samples the defaults give.
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return sum / static_cast<double>(v.size());
    };
    std::printf("%d calls per path and statement\n", n * rounds);
    std::printf("%-16s %14s %14s %8s %14s %14s %8s\n", "statement", "layer median", "direct median", "ratio",
                "layer mean", "direct mean", "ratio");
    for (const auto& f : figures) {
        const double lm = median(f.layer), dm = median(f.direct), la = mean(f.layer), da = mean(f.direct);
        // Ratios are layer over direct, so 1.100 means the layer takes 10% longer.
        std::printf("%-16s %11.1f us %11.1f us %8.3f %11.1f us %11.1f us %8.3f\n", f.name, lm, dm, lm / dm, la, da,
                    la / da);
    }
    // Each path runs three statements per loop step, so its CPU total is divided by 3 × n × rounds
    // (27000 with the defaults), averaging over all three statement kinds.
    const double calls = 3.0 * n * rounds;
    std::printf("client CPU per statement: layer %.1f us, direct %.1f us\n", cpuLayer / calls, cpuDirect / calls);
    return 0;
}
