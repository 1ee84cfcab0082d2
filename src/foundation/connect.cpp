/*
 * Turns the [Database] section of Setting.ini into an ODBC connection string and opens the
 * Database with it. Connect reads the settings with readDatabaseSettings and builds the text with
 * connectionString, which passes every value through odbcValue (the Driver value goes through
 * unwrapDriver first). It then calls db.open. A DatabaseError is turned into an operator's
 * sentence by connectFailureReason, with the driver's message after it. TTP is the matching close.
 */
#include "foundation/connect.h"

#include "foundation/text.h"

#include <filesystem>

namespace qovrel {

namespace {

// Values with none of ";{}=" and no space at either end are left as they are, and an empty value
// stays empty. Any other value is put in braces with each "}" doubled. For example, a;b} becomes
// {a;b}}}. The driver then reads it as one value and cannot take it as extra keys or trim its
// spaces.
std::string odbcValue(const std::string& v) {
    const bool plain = v.find_first_of(";{}=") == std::string::npos && (v.empty() || (v.front() != ' ' && v.back() != ' '));
    if (plain) return v;
    std::string out = "{";
    for (char c : v) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

// "{name}", "\"name\"" and 'name' all mean name ("}}" inside braces is one "}").
std::string unwrapDriver(const std::string& value) {
    // A trimmed value shorter than two characters (such as "{") is returned as it is. The name
    // taken from the braces or quotes goes through odbcValue again in connectionString, so "{My
    // Driver}" gives DRIVER=My Driver.
    const std::string v = trim(value);
    if (v.size() < 2) return v;
    const char first = v.front(), last = v.back();
    if (first == '{' && last == '}') return replaceAll(v.substr(1, v.size() - 2), "}}", "}");
    if ((first == '"' && last == '"') || (first == '\'' && last == '\'')) return v.substr(1, v.size() - 2);
    return v;
}

} // namespace

// All six keys come from the same file and section, looked up in the program folder of util.
DatabaseSettings readDatabaseSettings(const clsUtility& util) {
    DatabaseSettings s;
    s.driver = util.ReadINI("Setting.ini", "Database", "Driver");
    s.server = util.ReadINI("Setting.ini", "Database", "Server");
    s.database = util.ReadINI("Setting.ini", "Database", "Database");
    s.uid = util.ReadINI("Setting.ini", "Database", "UID");
    s.port = util.ReadINI("Setting.ini", "Database", "Port");
    s.socket = util.ReadINI("Setting.ini", "Database", "Socket");
    return s;
}

// PORT and SOCKET are added only when they are set. The INITSTMT text "SET SESSION
// innodb_lock_wait_timeout=10" contains "=", so odbcValue puts it in braces.
std::string connectionString(const DatabaseSettings& s, const std::string& password) {
    std::string text = "DRIVER=" + odbcValue(unwrapDriver(s.driver)) + ";" + "SERVER=" + odbcValue(s.server) + ";" +
                       "DATABASE=" + odbcValue(s.database) + ";" + "UID=" + odbcValue(s.uid) + ";" +
                       "PWD=" + odbcValue(password) + ";" + "OPTION=" + std::to_string(kDriverOptions);
    if (!s.port.empty()) text += ";PORT=" + odbcValue(s.port);
    if (!s.socket.empty()) text += ";SOCKET=" + odbcValue(s.socket);
    text += ";CONN_TIMEOUT=" + std::to_string(kConnectTimeoutSeconds) +
            ";READ_TIMEOUT=" + std::to_string(kStatementTimeoutSeconds) +
            ";WRITE_TIMEOUT=" + std::to_string(kStatementTimeoutSeconds) + ";INITSTMT=" +
            odbcValue("SET SESSION innodb_lock_wait_timeout=" + std::to_string(kLockWaitSeconds));
    return text;
}

// The first matching check wins, in this order: missing driver, refused login, unknown database,
// server that does not answer, then the general text. So a message saying "Can't open lib" is
// reported as a missing driver whatever its native code is.
std::string connectFailureReason(const DatabaseError& error) {
    const std::string& state = error.sqlState();
    const int code = error.nativeCode();
    const std::string text = error.what();
    // unixODBC says a driver it cannot find in its own words, under a general state.
    if (state == "IM002" || state == "IM003" || text.find("Can't open lib") != std::string::npos ||
        text.find("Data source name not found") != std::string::npos)
        return "the ODBC driver named in Setting.ini [Database] Driver is not installed";
    if (code == 1045 || code == 1044 || code == 1698 || state == "28000")
        return "the database refused the login (UID or password)";
    if (code == 1049) return "the database named in Setting.ini [Database] Database does not exist";
    if (code == 2002 || code == 2003 || code == 2005 || code == 2006 || code == 2013 || state == "HYT00" ||
        state == "08001" || state == "08S01")
        return "the database server does not answer";
    return "the database cannot be opened";
}

bool Connect(Database& db, const clsUtility& util, const std::string& password, std::string* error) {
    const DatabaseSettings settings = readDatabaseSettings(util);
    // Nothing is tried only when all three of these keys are empty. A Driver with no Server still
    // goes on to db.open and fails there with the driver's own message.
    if (settings.driver.empty() && settings.server.empty() && settings.database.empty()) {
        // Nothing to connect with: the folder has no Setting.ini, or it has no [Database] section.
        const bool file = std::filesystem::exists(std::filesystem::path(util.programFolder()) / "Setting.ini");
        if (error)
            *error = file ? "Setting.ini has no [Database] section" : "Setting.ini is missing in " + util.programFolder();
        return false;
    }
    try {
        // open stores the string and marks the connection as wanted before it connects. So even
        // after this fails, later statements try to reconnect with the same string.
        db.open(connectionString(settings, password));
        return true;
    } catch (const DatabaseError& e) {
        // Only a DatabaseError is turned into false; any other exception passes out of Connect.
        if (error) *error = connectFailureReason(e) + ": " + e.what();
        return false;
    }
}

// close rolls back an open transaction and marks the connection as no longer wanted. After this,
// statements fail with "not connected" instead of reconnecting.
void TTP(Database& db) { db.close(); }

} // namespace qovrel
