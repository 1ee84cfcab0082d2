/*
 * Gives each test program its own database on the server, named from the program and its process
 * id, created with the schema on first use and dropped at exit. DbTest builds a Context over a
 * fresh temporary home directory; SetUp reopens the connection, truncates the tables that hold
 * rows and writes a Setting.ini naming the scratch database. The remaining helpers read rows,
 * counts and log files back for assertions.
 */
#include "support/test_db.h"

#include "foundation/connect.h"
#include "foundation/text.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qovrel::test {

namespace {

std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v ? v : fallback;
}

// Keeps lower-case letters, digits and "_" so the name can sit in a database name; e.g.
// "transfer-test" becomes "transfertest", and nothing left gives "test".
std::string programName() {
    std::ifstream in("/proc/self/comm");
    std::string name;
    std::getline(in, name);
    std::string clean;
    for (char c : name)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') clean += c;
    return clean.empty() ? "test" : clean;
}

const std::vector<std::string>& schemaTables() {
    // Read once; a line "CREATE TABLE IF NOT EXISTS `reseller` (" yields "reseller". Tables
    // created with other wording are not listed, so clearTables never empties them.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        std::ifstream in(sourceFile("schema/tarsim.sql"));
        std::string line;
        const std::string marker = "CREATE TABLE IF NOT EXISTS ";
        while (std::getline(in, line)) {
            const auto at = line.find(marker);
            if (at == std::string::npos) continue;
            std::string name;
            for (char c : line.substr(at + marker.size()))
                if (c == '`') continue;
                else if (c == ' ' || c == '(') break;
                else name += c;
            out.push_back(name);
        }
        return out;
    }();
    return names;
}

} // namespace

ServerEnv ServerEnv::fromEnvironment() {
    ServerEnv e;
    e.host = env("QOVREL_DB_HOST", "127.0.0.1");
    e.port = env("QOVREL_DB_PORT", "");
    e.socket = env("QOVREL_DB_SOCKET", "");
    e.user = env("QOVREL_DB_USER", "qovrel");
    e.password = env("QOVREL_DB_PASSWORD", "qovrel-dev");
    e.name = env("QOVREL_DB_NAME", "tarsim");
    return e;
}

std::string ServerEnv::connectionString(const std::string& database) const {
    return qovrel::connectionString({"MariaDB Unicode", host, database, user, port, socket}, password);
}

ScratchDatabase& ScratchDatabase::instance() {
    // Never destroyed: the exit handler that drops the database runs after static destructors
    // of objects constructed before its registration, and still reads these values.
    static ScratchDatabase* scratch = new ScratchDatabase();
    return *scratch;
}

ScratchDatabase::ScratchDatabase() : server_(ServerEnv::fromEnvironment()) {
    name_ = "qt_" + programName() + "_" + std::to_string(getpid());
    Database admin;
    // Connects to the configured database first, since the scratch one does not exist yet.
    admin.open(server_.connectionString(server_.name));
    // Drops any database left by an earlier process with the same pid.
    admin.executeDirect("DROP DATABASE IF EXISTS `" + name_ + "`");
    admin.executeDirect("CREATE DATABASE `" + name_ + "` CHARACTER SET utf8mb4");
    Database db;
    open(db);
    runSqlFile(db, sourceFile("schema/tarsim.sql"));
    // Dropped when the program ends.
    std::atexit([] {
        try {
            auto& s = ScratchDatabase::instance();
            Database admin;
            admin.open(s.server_.connectionString(s.server_.name));
            admin.executeDirect("DROP DATABASE IF EXISTS `" + s.name_ + "`");
        } catch (...) {
        }
    });
}

void ScratchDatabase::open(Database& db) const { db.open(server_.connectionString(name_)); }

void ScratchDatabase::clearTables(Database& db) const {
    // The family's driver options forbid "schema.table" names on the connection, which also stops
    // SHOW TABLES and information_schema: the table names come from the schema file instead.
    // Only tables holding rows are truncated (one query finds them): truncating all of them would
    // cost more than most tests.
    static const std::string countQuery = [] {
        std::string q;
        for (const auto& name : schemaTables()) {
            if (!q.empty()) q += " UNION ALL ";
            // One row per table with 0 or 1, so a single round trip finds the tables holding rows.
            q += "SELECT '" + name + "' AS t, EXISTS(SELECT 1 FROM `" + name + "`) AS n";
        }
        return q;
    }();
    for (const Row& r : db.query(countQuery))
        if (r.integer("n") != 0) db.executeDirect("TRUNCATE TABLE `" + r.text("t") + "`");
}

std::string sourceFile(const std::string& relative) { return std::string(QOVREL_SOURCE_DIR) + '/' + relative; }

void runSqlText(Database& db, const std::string& text) {
    // Statements end with ";" at the end of a line; "--" lines are comments.
    std::istringstream in(text);
    std::string line, statement;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        // Only whole comment lines are skipped; "--" after code stays in the statement.
        if (t.empty() || t.rfind("--", 0) == 0) continue;
        statement += line + "\n";
        // A statement ends only where a trimmed line ends with ";", so a ";" inside a line does
        // not split it.
        if (!t.empty() && t.back() == ';') {
            db.executeDirect(statement);
            statement.clear();
        }
    }
    // A last statement without ";" still runs.
    if (!trim(statement).empty()) db.executeDirect(statement);
}

void runSqlFile(Database& db, const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    runSqlText(db, s.str());
}

DbTest::DbTest() {
    char pattern[] = "/tmp/qovrel-home-XXXXXX";
    // mkdtemp creates a unique directory, so tests running in parallel do not share logs or
    // program files.
    home = mkdtemp(pattern);
    util = std::make_unique<clsUtility>(home.string(), clock);
    ctx = std::make_unique<Context>(Context{db, *util, clock, store, console, pump, monitor, rt, keywords});
}

DbTest::~DbTest() {
    std::error_code ec;
    // The error_code form keeps a removal failure from throwing in a destructor.
    std::filesystem::remove_all(home, ec);
}

void DbTest::SetUp() {
    auto& scratch = ScratchDatabase::instance();
    scratch.open(db);
    scratch.clearTables(db);
    // Terminal 5 is also the log name "Terminal #5" that logLines reads.
    rt.NomorTerminal = 5;
    rt.TerminalName = "Terminal #5";
    const auto& s = scratch.server();
    std::string setting = "[Database]\r\nDriver=MariaDB Unicode\r\nServer=" + s.host + "\r\nDatabase=" + scratch.name() +
                          "\r\nUID=" + s.user + "\r\n";
    // Port and socket lines are written only when set in the environment; no password is written.
    if (!s.port.empty()) setting += "Port=" + s.port + "\r\n";
    if (!s.socket.empty()) setting += "Socket=" + s.socket + "\r\n";
    writeProgramFile("Setting.ini", setting);
}

void DbTest::writeProgramFile(const std::string& name, const std::string& content) {
    std::ofstream out(home / name, std::ios::binary | std::ios::trunc);
    out << content;
}

void DbTest::useDemoInstallation() {
    runSqlFile(db, sourceFile("schema/demo.sql"));
    std::ifstream in(sourceFile("example/opcode.ini"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    writeProgramFile("opcode.ini", text.str());
    // Moves to terminal 1, so logs go to "Terminal #1".
    rt.NomorTerminal = 1;
    rt.TerminalName = "Terminal #1";
}

std::string DbTest::scalar(const std::string& query) {
    Result r = db.query(query);
    // First column of the first row; no rows give an empty string.
    return r.empty() ? std::string() : r.front().text(std::size_t{0});
}

std::size_t DbTest::count(const std::string& table, const std::string& where) {
    // The count is read back as text and its leading number taken.
    return static_cast<std::size_t>(leadingNumber(scalar("SELECT COUNT(*) FROM `" + table + "` WHERE " + where)));
}

std::vector<std::string> DbTest::inboxRows() {
    std::vector<std::string> out;
    // Columns are joined with "|" in a fixed order, rows ordered by id, so tests compare whole
    // rows as strings.
    for (const Row& r : db.query("SELECT * FROM inbox ORDER BY id"))
        out.push_back(r.text("pengirim") + "|" + r.text("pesan") + "|" + r.text("status") + "|" + r.text("terminal") +
                      "|" + r.text("kdrs") + "|" + r.text("trxid") + "|" + r.text("line_out"));
    return out;
}

std::vector<std::string> DbTest::logLines(const std::string& name) const {
    // A missing log file gives an empty list.
    std::ifstream in(home / "log" / (name + ".log"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

} // namespace qovrel::test
