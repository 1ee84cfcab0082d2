#pragma once

#include "foundation/context.h"
#include "foundation/db/database.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace qovrel::test {

// Connection values of the private test server (exported by scripts/db-start into DIR/env).
struct ServerEnv {
    std::string host, port, socket, user, password, name;
    static ServerEnv fromEnvironment();
    // A connection string for `database` in the family's form.
    std::string connectionString(const std::string& database) const;
};

// A scratch database of its own for one test program, holding the shared schema.
// Created once per program (named after it and its process id) and dropped at exit.
class ScratchDatabase {
public:
    static ScratchDatabase& instance();
    const std::string& name() const { return name_; }
    const ServerEnv& server() const { return server_; }
    // Opens a new connection to the scratch database.
    void open(Database& db) const;
    // Empties every table.
    void clearTables(Database& db) const;

private:
    ScratchDatabase();
    ServerEnv server_;
    std::string name_;
};

// A file of the source tree, by its path relative to the repository ("schema/tarsim.sql").
std::string sourceFile(const std::string& relative);

// Runs a file of ";"-terminated statements (the schema, fixtures).
void runSqlFile(Database& db, const std::string& path);
// Runs text of ";"-terminated statements.
void runSqlText(Database& db, const std::string& text);

// The base fixture of every database test: a clean scratch database, a program folder with
// Setting.ini and opcode.ini, a fake clock, and a Context around them.
class DbTest : public ::testing::Test {
protected:
    DbTest();
    ~DbTest() override;
    void SetUp() override;

    // Writes a file of the program folder (Setting.ini, opcode.ini, ...).
    void writeProgramFile(const std::string& name, const std::string& content);
    // The demo installation (schema/demo.sql) with the example program folder's opcode.ini, served
    // by terminal 1.
    void useDemoInstallation();
    // Runs fixture SQL.
    void sql(const std::string& text) { runSqlText(db, text); }
    // First column of the first row of a query, "" when no row.
    std::string scalar(const std::string& query);
    std::size_t count(const std::string& table, const std::string& where = "1=1");
    // Every inbox row, oldest first, as "pengirim|pesan|status|terminal|kdrs|trxid|line_out".
    std::vector<std::string> inboxRows();
    // Lines of the log file `name` (e.g. "Terminal #5").
    std::vector<std::string> logLines(const std::string& name) const;

    Database db;
    std::filesystem::path home;
    FakeClock clock;
    FakePump pump{clock};
    RecordingConsole console;
    RecordingMonitor monitor;
    MemorySettingsStore store;
    Runtime rt;
    KeywordTable keywords;
    std::unique_ptr<clsUtility> util;
    std::unique_ptr<Context> ctx;
};

} // namespace qovrel::test
