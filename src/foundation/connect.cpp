#include "foundation/connect.h"

namespace qovrel {

namespace {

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

} // namespace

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

std::string connectionString(const DatabaseSettings& s, const std::string& password) {
    std::string text = "DRIVER=" + odbcValue(s.driver) + ";" + "SERVER=" + odbcValue(s.server) + ";" +
                       "DATABASE=" + odbcValue(s.database) + ";" + "UID=" + odbcValue(s.uid) + ";" +
                       "PWD=" + odbcValue(password) + ";" + "OPTION=" + std::to_string(kDriverOptions);
    if (!s.port.empty()) text += ";PORT=" + odbcValue(s.port);
    if (!s.socket.empty()) text += ";SOCKET=" + odbcValue(s.socket);
    return text;
}

bool Connect(Database& db, const clsUtility& util, const std::string& password, std::string* error) {
    try {
        db.open(connectionString(readDatabaseSettings(util), password));
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

void TTP(Database& db) { db.close(); }

} // namespace qovrel
