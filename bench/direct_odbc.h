/*
 * Runs SQL for the benchmarks straight through the ODBC C API, one connection per object. run()
 * prepares each distinct SQL text once and keeps its handle in a map. It binds integer, null and
 * text parameters from member buffers, executes, counts the statement in issued, and returns every
 * column of every row as text, with NULL as empty. check() turns any failed call into a diagnostic
 * on stderr and exit status 1.
 */
#pragma once

// The "direct" side of the benchmarks: the ODBC C API called by hand, as a careful hand-written
// caller would: one prepared statement per SQL text, values bound with the same C types as the
// layer binds them, every column of every row read with SQLGetData.

#include "foundation/db/value.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace qovrel::bench {

// SQL_NO_DATA counts as success, so an UPDATE that matches no row does not stop the run.
inline void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what) {
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return;
    SQLCHAR state[6] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
    std::fprintf(stderr, "ODBC failure in %s: %s %s\n", what, state, text);
    std::exit(1);
}

using Rows = std::vector<std::vector<std::string>>;

class DirectOdbc {
public:
    explicit DirectOdbc(const std::string& connection) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        check(SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT),
              SQL_HANDLE_DBC, dbc_, "connect");
    }
    ~DirectOdbc() {
        for (auto& [sql, s] : statements_) SQLFreeHandle(SQL_HANDLE_STMT, s);
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    DirectOdbc(const DirectOdbc&) = delete;
    DirectOdbc& operator=(const DirectOdbc&) = delete;

    // Runs one statement; the rows of a query (empty for other statements).
    Rows run(const std::string& sql, const std::vector<Param>& params) {
        // operator[] inserts a null handle the first time a text is seen, so each exact SQL text
        // is prepared once and then reused.
        SQLHSTMT& s = statements_[sql];
        if (!s) {
            SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s);
            check(SQLPrepare(s, (SQLCHAR*)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT, s, "prepare");
        }
        const std::size_t n = params.size();
        // The buffers are sized once before binding and never resized in the loop, so the
        // addresses given to the driver stay valid through SQLExecute.
        texts_.assign(n, std::string());
        integers_.assign(n, 0);
        lens_.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const Param& p = params[i];
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            if (p.isInteger()) {
                integers_[i] = p.integer();
                check(SQLBindParameter(s, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &integers_[i], 0,
                                       &lens_[i]),
                      SQL_HANDLE_STMT, s, "bind");
                continue;
            }
            if (p.isNull()) {
                lens_[i] = SQL_NULL_DATA;
            } else {
                texts_[i] = p.text();
                lens_[i] = static_cast<SQLLEN>(texts_[i].size());
            }
            // Column size is at least 1, so an empty or null text still binds; a null keeps empty
            // text with indicator SQL_NULL_DATA.
            check(SQLBindParameter(s, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                   std::max<SQLULEN>(texts_[i].size(), 1), 0, texts_[i].data(),
                                   static_cast<SQLLEN>(texts_[i].size()), &lens_[i]),
                  SQL_HANDLE_STMT, s, "bind");
        }
        check(SQLExecute(s), SQL_HANDLE_STMT, s, "execute");
        ++issued;
        SQLSMALLINT columns = 0;
        SQLNumResultCols(s, &columns);
        Rows rows;
        if (columns > 0) {
            char buf[1024];
            SQLLEN ind = 0;
            // Each column is read as text into a 1024-byte buffer, so a longer value comes back
            // cut to fit.
            while (SQLFetch(s) == SQL_SUCCESS) {
                std::vector<std::string> row;
                row.reserve(static_cast<std::size_t>(columns));
                for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                    SQLGetData(s, c, SQL_C_CHAR, buf, sizeof buf, &ind);
                    row.emplace_back(ind == SQL_NULL_DATA ? "" : buf);
                }
                rows.push_back(std::move(row));
            }
        } else {
            SQLLEN count = 0;
            SQLRowCount(s, &count);
        }
        // Closes the cursor so the same handle can execute again on the next call.
        SQLFreeStmt(s, SQL_CLOSE);
        return rows;
    }

    std::uint64_t issued = 0;

private:
    SQLHENV env_{};
    SQLHDBC dbc_{};
    std::map<std::string, SQLHSTMT> statements_;
    std::vector<std::string> texts_;
    std::vector<long long> integers_;
    std::vector<SQLLEN> lens_;
};

} // namespace qovrel::bench
