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

// Seconds the driver waits for a connection, and for the server's answer to one statement
// (reading and writing): a frozen server fails statements instead of hanging the terminal,
// and the reconnect of Database takes over. A lock held longer than the lock-wait limit gives
// the server's lock-wait timeout (1205, retried by runTransaction), before the read times out.
inline constexpr int kConnectTimeoutSeconds = 5;
inline constexpr int kStatementTimeoutSeconds = 15;
inline constexpr int kLockWaitSeconds = 10;

// "DRIVER=..;SERVER=..;DATABASE=..;UID=..;PWD=..;OPTION=<kDriverOptions>" (+ "PORT=.." / "SOCKET=.." when set)
// + the timeouts above (CONN_TIMEOUT, READ_TIMEOUT, WRITE_TIMEOUT, and the session's lock wait by INITSTMT).
// A value holding ";", "{", "}" or "=" is braced so that it cannot add keys of its own. A Driver
// value written in braces or quotes (as older Setting.ini files do) is the name inside them.
std::string connectionString(const DatabaseSettings& s, const std::string& password);

// Opens the connection. On failure returns false and gives the reason in `error` (an operator's
// sentence, see connectFailureReason, followed by the driver's own message); the connection is
// still wanted, and later statements try again.
bool Connect(Database& db, const clsUtility& util, const std::string& password, std::string* error = nullptr);

// Why a connection could not be made, in the operator's words: a missing Setting.ini or
// [Database] section, an unknown driver, a refused login, a server that does not answer.
std::string connectFailureReason(const DatabaseError& error);

// Closes the connection; errors are ignored.
void TTP(Database& db);

} // namespace qovrel
