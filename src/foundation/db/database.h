#pragma once

#include "foundation/db/database_error.h"
#include "foundation/db/result.h"
#include "foundation/db/value.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qovrel {

// The one database connection of the process (unixODBC + MariaDB Connector/ODBC).
//
// SQL text is always constant with `?` parameters; every value is bound. Prepared
// statements are kept per SQL text for the life of the connection. A lost connection is
// opened again on the next statement after the failure, with one log line.
// Every failure throws DatabaseError.
class Database {
public:
    using Params = std::vector<Param>;
    using LogFn = std::function<void(const std::string&)>;

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the connection with an ODBC connection string. Throws DatabaseError.
    void open(const std::string& connectionString);
    void close() noexcept;
    bool isOpen() const;

    // Where the layer writes its own log lines (reconnects).
    void setLog(LogFn log) { log_ = std::move(log); }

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

    // Transactions: used through Transaction (transaction.h).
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
    [[noreturn]] void fail(std::string_view sql, void* handle, short handleType);

    std::unique_ptr<Impl> impl_;
    LogFn log_;
    TraceFn trace_;
    std::string connectionString_;
    bool lost_ = false;
    bool inTransaction_ = false;
    std::uint64_t statements_ = 0;
    std::uint64_t reconnects_ = 0;
};

} // namespace qovrel
