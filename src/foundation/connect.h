#pragma once

#include "foundation/db/database.h"
#include "foundation/utility.h"

#include <functional>
#include <string>

namespace qovrel {

// The text shown when the database cannot be opened at start.
inline constexpr const char* kConnectFailedText = "Error Loading Qovrel*.dll";

// Setting.ini section "Database". Port and Socket are optional keys for a server that does not
// listen where the driver looks by default.
struct DatabaseSettings {
    std::string driver, server, database, uid, port, socket;
};

DatabaseSettings readDatabaseSettings(const clsUtility& util);

// The family's driver options (20589) without bit 4, the driver's call trace: with it the driver
// writes every call, statement text and error to a file in the user's home folder, which would
// put request texts and PINs on disk in the clear and slow every statement down.
inline constexpr int kDriverOptions = 20589 & ~4;

// "DRIVER=..;SERVER=..;DATABASE=..;UID=..;PWD=..;OPTION=<kDriverOptions>" (+ "PORT=.." / "SOCKET=.." when set).
// A value holding ";", "{", "}" or "=" is braced so that it cannot add keys of its own.
std::string connectionString(const DatabaseSettings& s, const std::string& password);

// Opens the connection. On failure returns false and gives the reason in `error`; the program
// goes on without a database.
bool Connect(Database& db, const clsUtility& util, const std::string& password, std::string* error = nullptr);

// Closes the connection; errors are ignored.
void TTP(Database& db);

} // namespace qovrel
