/*
 * Wraps one ODBC connection and reconnects to it lazily. Prepared statements are cached by their
 * SQL text, and each one keeps its parameter buffers bound between uses. Every statement passes
 * through prepare or executeDirect, which call reopenIfLost; a reconnect is limited by nextTry_
 * and throws while the server stays away. Each error goes through fail or similar code, which
 * marks the connection as lost when DatabaseError::connectionLost says so, and inside a
 * transaction keeps the first retryable error so commit refuses to commit. markDown and markUp
 * report a change of state once to the log_ and state_ callbacks. Transactions work by turning
 * autocommit off in begin and back on in commit or rollback.
 */
#include "foundation/db/database.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace qovrel {

namespace {

// A transparent hash, used with equal_to<>, lets statements.find take a string_view without
// building a std::string for each lookup.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// SQL_SUCCESS_WITH_INFO counts as success. SQL_NO_DATA does not, so callers that accept it check
// for it themselves.
bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

struct Diagnostic {
    std::string state;
    int native = 0;
    std::string message;
};

// Only the first diagnostic record is read. The state buffer holds the five-character SQLSTATE and
// its terminator. A null handle gives an empty state and native code 0.
Diagnostic diagnose(SQLSMALLINT handleType, SQLHANDLE handle) {
    Diagnostic d;
    if (handle == nullptr) {
        d.message = "no handle";
        return d;
    }
    std::array<SQLCHAR, 6> state{};
    std::array<SQLCHAR, 1024> text{};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (ok(SQLGetDiagRec(handleType, handle, 1, state.data(), &native, text.data(),
                         static_cast<SQLSMALLINT>(text.size()), &length))) {
        d.state.assign(reinterpret_cast<const char*>(state.data()));
        d.native = static_cast<int>(native);
        d.message.assign(reinterpret_cast<const char*>(text.data()));
    } else {
        d.message = "unknown database error";
    }
    return d;
}

} // namespace

// Callers use this to choose between reconnecting and an ordinary statement error. A SQLSTATE of
// 08S01, 08003 or 08007 counts as a lost connection whatever the native code is.
bool DatabaseError::connectionLost() const {
    switch (nativeCode()) {
    case 2002: // can't connect through socket
    case 2003: // can't connect to server
    case 2006: // server has gone away
    case 2013: // lost connection during query
    case 2055: // lost connection (system error)
    case 4031: // disconnected by the server for inactivity
    case 1927: // connection was killed
        return true;
    default:
        break;
    }
    return sqlState() == "08S01" || sqlState() == "08003" || sqlState() == "08007";
}

// A cached statement owns its ODBC handle and frees it in its destructor. Column names are read
// once and shared by every Row fetched from it.
struct Database::Statement {
    SQLHSTMT handle = nullptr;
    std::shared_ptr<const Columns> columns;
    bool described = false;
    std::size_t parameterCount = 0;
    // One buffer per parameter, bound once and refilled for each execution (ODBC reads bound
    // buffers at execute time). Binding is the driver's most expensive client-side call, so a
    // parameter is bound again only when its kind changes or a text outgrows its buffer.
    struct Bound {
        // None forces a bind on the next use. It is set back to None after a failed bind so that
        // binding is never trusted.
        enum class Kind { None, Integer, Text } kind = Kind::None;
        std::vector<char> text;
        std::int64_t integer = 0;
        SQLLEN indicator = 0;
    };
    std::vector<Bound> bound; // sized once at prepare: the addresses stay put

    ~Statement() {
        if (handle) SQLFreeHandle(SQL_HANDLE_STMT, handle);
    }
};

struct Database::Impl {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    bool connected = false;
    std::unordered_map<std::string, std::unique_ptr<Statement>, StringHash, std::equal_to<>> statements;

    // The statement handles belong to dbc, so the cache is cleared before the connection handle is
    // freed. connected is true only after SQLDriverConnect succeeded, so SQLDisconnect is only
    // called on a live connection.
    void disconnect() noexcept {
        statements.clear();
        if (dbc) {
            if (connected) SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            dbc = nullptr;
        }
        connected = false;
    }

    // The environment handle survives reconnects and is freed only here.
    ~Impl() {
        disconnect();
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

Database::Database() : impl_(std::make_unique<Impl>()) {}

Database::~Database() { close(); }

// The old connection is closed (rolling back any transaction) before the new string is stored.
// wanted_ is set before connecting, so a first connect that fails still leaves reconnects wanted.
// connectNow throws on failure.
void Database::open(const std::string& connectionString) {
    close();
    connectionString_ = connectionString;
    wanted_ = true;
    connectNow();
}

void Database::connectNow() {
    // Each attempt discards the statement cache, so statements are prepared again on the new
    // connection. It also forgets any transaction, because that ended with the old connection.
    impl_->disconnect();
    inTransaction_ = false;
    ++connectAttempts_;
    try {
        // The environment is created once, with ODBC 3 behaviour.
        if (!impl_->env) {
            if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &impl_->env)))
                throw DatabaseError("connect", 0, "", "cannot allocate the ODBC environment");
            SQLSetEnvAttr(impl_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        }
        if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, impl_->env, &impl_->dbc))) {
            auto d = diagnose(SQL_HANDLE_ENV, impl_->env);
            throw DatabaseError("connect", d.native, d.state, d.message);
        }
        SQLSetConnectAttr(impl_->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
        std::array<SQLCHAR, 1024> out{};
        SQLSMALLINT outLength = 0;
        // NOPROMPT: the driver never opens a dialog. The completed connection string it writes
        // into out is not used.
        SQLRETURN rc = SQLDriverConnect(impl_->dbc, nullptr,
                                        reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString_.c_str())),
                                        SQL_NTS, out.data(), static_cast<SQLSMALLINT>(out.size()), &outLength,
                                        SQL_DRIVER_NOPROMPT);
        if (!ok(rc)) {
            auto d = diagnose(SQL_HANDLE_DBC, impl_->dbc);
            impl_->disconnect();
            throw DatabaseError("connect", d.native, d.state, d.message);
        }
    } catch (const DatabaseError& e) {
        // lost_ sends the next statement through reopenIfLost. Until nextTry_, reopenIfLost fails
        // at once with 2006/08S01 instead of waiting for another connect timeout.
        lost_ = true;
        // Counted from the end of the try: a server that does not answer costs its timeout once a round.
        nextTry_ = std::chrono::steady_clock::now() + retryInterval_;
        markDown(e.what());
        throw;
    }
    impl_->connected = true;
    lost_ = false;
    markUp();
}

// The reason is updated on every failure, but the log line and the state callback fire only on the
// change from up to down, so repeated failures are reported once.
void Database::markDown(const std::string& reason) {
    downReason_ = reason;
    if (down_) return;
    down_ = true;
    if (log_) log_("Database connection lost: " + reason);
    if (state_) state_(false, reason);
}

// reconnects_ counts only recoveries from a down state.
void Database::markUp() {
    downReason_.clear();
    if (!down_) return;
    down_ = false;
    ++reconnects_;
    if (log_) log_("Database connection back");
    if (state_) state_(true, {});
}

// Rolls back before disconnecting. Clearing wanted_ makes reopenIfLost throw 08003 instead of
// reconnecting.
void Database::close() noexcept {
    if (inTransaction_) rollback();
    impl_->disconnect();
    wanted_ = false;
    lost_ = false;
}

bool Database::isOpen() const { return impl_->connected; }

// A lost connection can still have a live handle, because connectionLost does not disconnect;
// connectNow disconnects it first. The 2006/08S01 error thrown during the back-off is itself
// classified as a lost connection by connectionLost().
void Database::reopenIfLost() {
    if (impl_->connected && !lost_) return;
    if (!wanted_) throw DatabaseError("connect", 0, "08003", "the database is not connected");
    if (std::chrono::steady_clock::now() < nextTry_)
        throw DatabaseError("connect", 2006, "08S01", "the database is not connected: " + downReason_);
    connectNow(); // throws while the server stays away; a later statement tries again
}

// Only flags are changed here; the handles are freed by the next connectNow.
void Database::connectionLost(const DatabaseError& error) {
    lost_ = true;
    inTransaction_ = false;
    nextTry_ = {}; // the next statement tries at once: a restarted server is back already
    markDown(error.what());
}

void Database::fail(std::string_view sql, void* handle, short handleType) {
    // This always throws. Only the first retryable error inside a transaction is kept, and begin
    // and rollback clear it.
    auto d = diagnose(handleType, handle);
    DatabaseError error(std::string(sql), d.native, d.state, d.message);
    if (error.connectionLost()) connectionLost(error);
    // The server gave the transaction up; statements after it would run in a new one. A caller
    // that swallowed this error must not commit that half as if it were the whole.
    if (inTransaction_ && error.retryable() && !givenUp_) givenUp_ = error;
    throw error;
}

// The connection is checked first, then the cache. If SQLPrepare fails, the unique_ptr is
// destroyed as the exception leaves, and ~Statement frees the handle. bound gets its size from
// SQLNumParams and is never resized, so the addresses handed to the driver stay valid.
Database::Statement& Database::prepare(std::string_view sql) {
    reopenIfLost();
    if (!impl_->connected) throw DatabaseError(std::string(sql), 0, "08003", "the database is not connected");
    auto found = impl_->statements.find(sql);
    if (found != impl_->statements.end()) return *found->second;

    auto st = std::make_unique<Statement>();
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, impl_->dbc, &st->handle))) fail(sql, impl_->dbc, SQL_HANDLE_DBC);
    std::string text(sql);
    if (!ok(SQLPrepare(st->handle, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()))))
        fail(sql, st->handle, SQL_HANDLE_STMT);
    SQLSMALLINT count = 0;
    SQLNumParams(st->handle, &count);
    st->parameterCount = static_cast<std::size_t>(count);
    st->bound.resize(st->parameterCount);
    auto& ref = *st;
    impl_->statements.emplace(std::move(text), std::move(st));
    return ref;
}

void Database::bindAndExecute(std::string_view sql, Statement& st, const Params& params) {
    // The statement was closed after its last use (fetchAll/execute close it on every path), and
    // the same SQL text always has the same parameters, so no reset is needed here: with this
    // driver a reset costs a round trip to the server.
    const std::size_t n = params.size();
    // A count mismatch is thrown with 07002 before any buffer is touched.
    if (n != st.parameterCount)
        throw DatabaseError(std::string(sql), 0, "07002",
                            "statement takes " + std::to_string(st.parameterCount) + " values, " + std::to_string(n) +
                                " given");
    for (std::size_t i = 0; i < n; ++i) {
        const Param& p = params[i];
        Statement::Bound& b = st.bound[i];
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        // An integer is bound again only when the parameter's kind changes. The value and
        // indicator are refreshed on every call, because the driver reads them when the statement
        // executes.
        if (p.isInteger()) {
            if (b.kind != Statement::Bound::Kind::Integer) {
                rc = SQLBindParameter(st.handle, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                      &b.integer, 0, &b.indicator);
                b.kind = Statement::Bound::Kind::Integer;
            }
            b.integer = p.integer();
            b.indicator = 0;
        } else {
            // A text buffer is at least 64 bytes, grows to the longest text seen so far, and never
            // shrinks. For example, a 10-byte text binds 64 bytes, a 100-byte text binds again at
            // 100, and a later 20-byte text reuses those 100. Above 4000 bytes the text is bound
            // as LONGVARCHAR.
            const std::size_t size = p.isNull() ? 0 : p.text().size();
            if (b.kind != Statement::Bound::Kind::Text || size > b.text.size()) {
                b.text.resize(std::max<std::size_t>({size, b.text.size(), 64}));
                const SQLULEN capacity = b.text.size();
                rc = SQLBindParameter(st.handle, number, SQL_PARAM_INPUT, SQL_C_CHAR,
                                      capacity > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR, capacity, 0, b.text.data(),
                                      static_cast<SQLLEN>(capacity), &b.indicator);
                b.kind = Statement::Bound::Kind::Text;
            }
            if (p.isNull()) {
                b.indicator = SQL_NULL_DATA;
            } else {
                // No terminator is copied; the indicator gives the length, so a text may fill the
                // buffer exactly.
                std::copy(p.text().begin(), p.text().end(), b.text.begin());
                b.indicator = static_cast<SQLLEN>(size);
            }
        }
        if (!ok(rc)) {
            b.kind = Statement::Bound::Kind::None;
            fail(sql, st.handle, SQL_HANDLE_STMT);
        }
    }
    // The trace runs before execution, so failed statements are traced too. statements_ counts
    // executions.
    if (trace_) trace_(sql, params);
    ++statements_;
    SQLRETURN rc = SQLExecute(st.handle);
    // SQL_NO_DATA is accepted, as for an UPDATE that matches no rows.
    if (!ok(rc) && rc != SQL_NO_DATA) fail(sql, st.handle, SQL_HANDLE_STMT);
}

// With no result columns this returns an empty Result. Column names are described only on the
// statement's first fetch.
Result Database::fetchAll(Statement& st) {
    SQLSMALLINT columnCount = 0;
    SQLNumResultCols(st.handle, &columnCount);
    if (columnCount <= 0) return Result();
    if (!st.described) {
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(columnCount));
        for (SQLSMALLINT c = 1; c <= columnCount; ++c) {
            std::array<SQLCHAR, 256> name{};
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(st.handle, c, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLength, &type,
                           &size, &digits, &nullable);
            names.emplace_back(reinterpret_cast<const char*>(name.data()));
        }
        st.columns = std::make_shared<Columns>(std::move(names));
        st.described = true;
    }
    std::vector<Row> rows;
    std::array<char, 512> buffer{};
    for (;;) {
        SQLRETURN rc = SQLFetch(st.handle);
        if (rc == SQL_NO_DATA) break;
        if (!ok(rc)) fail("fetch", st.handle, SQL_HANDLE_STMT);
        std::vector<std::optional<std::string>> values;
        values.reserve(static_cast<std::size_t>(columnCount));
        for (SQLSMALLINT c = 1; c <= columnCount; ++c) {
            std::string value;
            bool isNull = false;
            // Values are read in 512-byte parts, and each truncated part gives 511 bytes because
            // the last byte is the terminator. For example, a 1200-byte value is read as 511 + 511
            // + 178. An empty value is "" and not null.
            for (;;) {
                SQLLEN indicator = 0;
                rc = SQLGetData(st.handle, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer.data(),
                                static_cast<SQLLEN>(buffer.size()), &indicator);
                if (rc == SQL_NO_DATA) break;
                if (!ok(rc)) fail("fetch", st.handle, SQL_HANDLE_STMT);
                if (indicator == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                const bool truncated =
                    indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(buffer.size());
                value.append(buffer.data(), truncated ? buffer.size() - 1 : static_cast<std::size_t>(indicator));
                if (!truncated) break;
            }
            if (isNull)
                values.emplace_back(std::nullopt);
            else
                values.emplace_back(std::move(value));
        }
        rows.emplace_back(st.columns, std::move(values));
    }
    // Closing the cursor lets the cached statement run again without a reset, which bindAndExecute
    // relies on.
    SQLFreeStmt(st.handle, SQL_CLOSE);
    return Result(std::move(rows));
}

Result Database::query(std::string_view sql, std::initializer_list<Param> params) {
    return query(sql, Params(params));
}

Result Database::query(std::string_view sql, const Params& params) {
    Statement& st = prepare(sql);
    bindAndExecute(sql, st, params);
    try {
        return fetchAll(st);
    } catch (const DatabaseError& e) {
        // After a fetch error the cursor is closed and the error is thrown again, naming this SQL
        // text instead of "fetch".
        SQLFreeStmt(st.handle, SQL_CLOSE);
        throw DatabaseError(std::string(sql), e.nativeCode(), e.sqlState(), e.what());
    }
}

std::uint64_t Database::execute(std::string_view sql, std::initializer_list<Param> params) {
    return execute(sql, Params(params));
}

std::uint64_t Database::execute(std::string_view sql, const Params& params) {
    Statement& st = prepare(sql);
    bindAndExecute(sql, st, params);
    SQLLEN count = 0;
    // A row count that is negative (such as -1 when the count is unknown) is returned as 0.
    SQLRowCount(st.handle, &count);
    SQLFreeStmt(st.handle, SQL_CLOSE);
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

// Not cached and takes no parameters. Its own handle is freed before the error is thrown. The
// lost-connection and given-up handling is the same as in fail.
void Database::executeDirect(std::string_view sql) {
    reopenIfLost();
    if (!impl_->connected) throw DatabaseError(std::string(sql), 0, "08003", "the database is not connected");
    SQLHSTMT handle = nullptr;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, impl_->dbc, &handle))) fail(sql, impl_->dbc, SQL_HANDLE_DBC);
    std::string text(sql);
    ++statements_;
    SQLRETURN rc = SQLExecDirect(handle, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
    if (!ok(rc) && rc != SQL_NO_DATA) {
        auto d = diagnose(SQL_HANDLE_STMT, handle);
        SQLFreeHandle(SQL_HANDLE_STMT, handle);
        DatabaseError error(std::string(sql), d.native, d.state, d.message);
        if (error.connectionLost()) connectionLost(error);
        if (inTransaction_ && error.retryable() && !givenUp_) givenUp_ = error;
        throw error;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
}

std::int64_t Database::lastInsertId() {
    // Runs as a cached query on this same connection. A missing or null id gives 0.
    return query("SELECT LAST_INSERT_ID() AS id").firstInteger("id").value_or(0);
}

// The check for an already open transaction comes before any reconnect. Clearing givenUp_ keeps an
// error from an earlier transaction out of this one.
void Database::begin() {
    if (inTransaction_) throw DatabaseError("begin", 0, "25000", "a transaction is already open");
    reopenIfLost();
    if (!impl_->connected) throw DatabaseError("begin", 0, "08003", "the database is not connected");
    ++statements_;
    if (!ok(SQLSetConnectAttr(impl_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
        fail("begin", impl_->dbc, SQL_HANDLE_DBC);
    inTransaction_ = true;
    givenUp_.reset();
}

void Database::commit() {
    if (!inTransaction_) throw DatabaseError("commit", 0, "25000", "no transaction is open");
    // The error is copied first because rollback clears givenUp_. A commit that fails is also
    // rolled back, then classified, so a lost connection reconnects later.
    if (givenUp_) {
        const DatabaseError error = *givenUp_;
        rollback();
        throw error;
    }
    ++statements_;
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, impl_->dbc, SQL_COMMIT);
    if (!ok(rc)) {
        auto d = diagnose(SQL_HANDLE_DBC, impl_->dbc);
        rollback();
        DatabaseError error("commit", d.native, d.state, d.message);
        if (error.connectionLost()) connectionLost(error);
        throw error;
    }
    inTransaction_ = false;
    ++statements_;
    // Autocommit is turned back on only after a successful commit; the failure paths restore it
    // through rollback.
    SQLSetConnectAttr(impl_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

void Database::rollback() noexcept {
    // givenUp_ is cleared even when no transaction is open. When the handle is already
    // disconnected, only the flag is reset.
    givenUp_.reset();
    if (!inTransaction_) return;
    inTransaction_ = false;
    if (!impl_->connected) return;
    SQLEndTran(SQL_HANDLE_DBC, impl_->dbc, SQL_ROLLBACK);
    SQLSetConnectAttr(impl_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

} // namespace qovrel
