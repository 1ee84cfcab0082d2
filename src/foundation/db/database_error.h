#pragma once

#include <stdexcept>
#include <string>

namespace qovrel {

// A failed statement: which SQL, the server's native code and its message.
// The SQL text is constant (values are bound), so it is safe to log.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(std::string statement, int nativeCode, std::string sqlState, std::string message)
        : std::runtime_error(message), statement_(std::move(statement)), nativeCode_(nativeCode),
          sqlState_(std::move(sqlState)) {}

    const std::string& statement() const { return statement_; }
    int nativeCode() const { return nativeCode_; }
    const std::string& sqlState() const { return sqlState_; }
    // True when the connection itself was lost (server gone, restarted, timed out).
    bool connectionLost() const;
    // True when the server gave the transaction up so that running it again may succeed:
    // deadlock (1213), lock-wait timeout (1205), a cluster's certification failure (SQLSTATE 40001).
    bool retryable() const { return nativeCode_ == 1213 || nativeCode_ == 1205 || sqlState_ == "40001"; }

private:
    std::string statement_;
    int nativeCode_;
    std::string sqlState_;
};

} // namespace qovrel
