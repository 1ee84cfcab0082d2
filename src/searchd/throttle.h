// Failed logins, counted per address and per account over a sliding window. Spraying
// addresses must not free an address that is locked out: when the table is full, entries
// past the window go first, then those below the limit (oldest first); locked entries stay
// until their window has passed. IPv6 addresses count per /64, which is what one host
// usually holds.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace searchd {

struct ThrottleLimits {
    int perAddress = 5;      // failures per address within the window
    int perAccount = 20;     // failures for one account within the window, from anywhere
    qint64 windowMs = 60000;
    int maxTracked = 10000;  // addresses (and accounts) remembered at most
};

class LoginThrottle {
public:
    explicit LoginThrottle(ThrottleLimits limits = {}) : lim_(limits) {}
    enum class Verdict { Allowed, AddressLocked, AccountLocked };
    Verdict check(const QString& address, const QString& account, qint64 nowMs);
    void failed(const QString& address, const QString& account, qint64 nowMs);
    int trackedAddresses() const { return int(addresses_.size()); }

    static QString addressKey(const QString& address);

private:
    using Table = QHash<QString, QList<qint64>>;
    bool locked(Table& table, const QString& key, int limit, qint64 nowMs);
    void note(Table& table, const QString& key, int limit, qint64 nowMs);

    ThrottleLimits lim_;
    Table addresses_, accounts_;
};

}  // namespace searchd
