#pragma once

#include "foundation/db/database_error.h"
#include "foundation/db/result.h"
#include "foundation/db/value.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qovrel {

// The one database connection of the process (unixODBC + MariaDB Connector/ODBC).
//
// SQL text is always constant with `?` parameters; every value is bound. Prepared
// statements are kept per SQL text for the life of the connection.
// Once open() was called the connection is kept until close(): when it is lost, or when that
// first open failed, every later statement opens it again, at most once per retry interval
// (about a second); between tries statements fail at once. The loss and the return are said
// once each (log line and state listener), nothing in between.
// Every failure throws DatabaseError.
class Database {
public:
    using Params = std::vector<Param>;
    using LogFn = std::function<void(const std::string&)>;

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the connection with an ODBC connection string. Throws DatabaseError; the connection
    // is still wanted then, and later statements try again.
    void open(const std::string& connectionString);
    // Ends the connection for good: statements fail until open() is called again.
    void close() noexcept;
    bool isOpen() const;

    // Where the layer writes its own log lines (connection lost, connection back).
    void setLog(LogFn log) { log_ = std::move(log); }
    // Told once when the connection goes down (with the reason) and once when it is back.
    using StateFn = std::function<void(bool up, const std::string& reason)>;
    void setStateListener(StateFn listener) { state_ = std::move(listener); }
    // Why the connection is down; empty while it is up (or closed on purpose).
    const std::string& downReason() const { return downReason_; }
    // The least time between two tries to open a lost connection.
    void setRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }
    // Tries to open the connection made so far (for benchmarks and tests).
    std::uint64_t connectAttempts() const { return connectAttempts_; }

    // Runs a query and fetches every row.
    Result query(std::string_view sql, std::initializer_list<Param> params = {});
    Result query(std::string_view sql, const Params& params);

    // Runs a statement; returns the number of rows it changed (exact).
    std::uint64_t execute(std::string_view sql, std::initializer_list<Param> params = {});
    std::uint64_t execute(std::string_view sql, const Params& params);

    // Runs text that holds no values (schema files, SET statements); not prepared.
    void executeDirect(std::string_view sql);

    // LAST_INSERT_ID() of this connection.
    std::int64_t lastInsertId();

    // Transactions: used through Transaction (transaction.h). When a statement inside a transaction
    // failed with a deadlock, lock-wait timeout or certification failure, commit rolls back and
    // throws that error again, even if the caller went on after it.
    void begin();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const { return inTransaction_; }

    // Statements sent to the server since the connection was made (for benchmarks).
    std::uint64_t statementsIssued() const { return statements_; }
    // Times a lost connection was opened again.
    std::uint64_t reconnects() const { return reconnects_; }

    // Sees every prepared statement with its values just before it runs (benchmarks replay them).
    using TraceFn = std::function<void(std::string_view sql, const Params& params)>;
    void setTrace(TraceFn trace) { trace_ = std::move(trace); }

private:
    struct Impl;
    struct Statement;

    Statement& prepare(std::string_view sql);
    void bindAndExecute(std::string_view sql, Statement& st, const Params& params);
    Result fetchAll(Statement& st);
    void reopenIfLost();
    void connectNow();
    void markDown(const std::string& reason);
    void markUp();
    void connectionLost(const DatabaseError& error);
    [[noreturn]] void fail(std::string_view sql, void* handle, short handleType);

    std::unique_ptr<Impl> impl_;
    LogFn log_;
    TraceFn trace_;
    StateFn state_;
    std::string connectionString_;
    bool wanted_ = false; // open() called and close() not since
    bool lost_ = false;   // wanted but not usable: the next statement opens it again
    bool down_ = false;   // the loss has been said
    std::string downReason_;
    std::chrono::milliseconds retryInterval_{1000};
    std::chrono::steady_clock::time_point nextTry_{};
    std::uint64_t connectAttempts_ = 0;
    bool inTransaction_ = false;
    std::optional<DatabaseError> givenUp_; // a deadlock or certification failure inside the open transaction
    std::uint64_t statements_ = 0;
    std::uint64_t reconnects_ = 0;
};

} // namespace qovrel
