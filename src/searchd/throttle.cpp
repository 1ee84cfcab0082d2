/*
 * Records, for each address key and each lower-cased account, the times of recent failed logins,
 * trimmed to the window and capped at the limit. check reports a lock once a key holds limit
 * failures within the window, and failed adds one; the server checks before verifying and calls
 * failed after a wrong password.
 */
#include "throttle.h"

#include <QHostAddress>

#include <algorithm>
#include <vector>

namespace searchd {

// Non-IPv6 text passes unchanged, an IPv4-mapped address counts as its IPv4 form, and other IPv6
// addresses keep their first 64 bits, so 2001:db8::1 and 2001:db8::2 share the key 2001:db8::/64.
QString LoginThrottle::addressKey(const QString& address) {
    QHostAddress a(address);
    if (a.protocol() != QAbstractSocket::IPv6Protocol) return address;
    bool v4 = false;
    const quint32 mapped = a.toIPv4Address(&v4);
    if (v4) return QHostAddress(mapped).toString();
    Q_IPV6ADDR b = a.toIPv6Address();
    for (int i = 8; i < 16; ++i) b[i] = 0;
    return QHostAddress(b).toString() + "/64";
}

bool LoginThrottle::locked(Table& table, const QString& key, int limit, qint64 nowMs) {
    auto it = table.find(key);
    if (it == table.end()) return false;
    while (!it->isEmpty() && nowMs - it->first() > lim_.windowMs) it->removeFirst();
    if (it->isEmpty()) {
        table.erase(it);
        return false;
    }
    return it->size() >= limit;
}

void LoginThrottle::note(Table& table, const QString& key, int limit, qint64 nowMs) {
    if (!table.contains(key) && table.size() >= lim_.maxTracked) {
        // Make room without forgetting anyone who is locked out.
        std::vector<std::pair<qint64, QString>> unlocked;
        for (auto it = table.begin(); it != table.end();) {
            while (!it->isEmpty() && nowMs - it->first() > lim_.windowMs) it->removeFirst();
            if (it->isEmpty()) {
                it = table.erase(it);
                continue;
            }
            if (it->size() < limit) unlocked.emplace_back(it->last(), it.key());
            ++it;
        }
        if (table.size() >= lim_.maxTracked) {
            std::sort(unlocked.begin(), unlocked.end());
            // Drops the oldest unlocked entries down to about 90% of capacity: with maxTracked
            // 10000 and 10000 entries, 10000 - 9000 + 1 = 1001 go.
            const size_t drop = std::min(unlocked.size(), size_t(table.size() - lim_.maxTracked * 9 / 10 + 1));
            for (size_t i = 0; i < drop; ++i) table.remove(unlocked[i].second);
        }
        // Every entry is locked: the newcomer is not remembered, but it is below the limit
        // anyway and the account limit still counts it.
        if (table.size() >= lim_.maxTracked) return;
    }
    auto& times = table[key];
    times.append(nowMs);
    while (times.size() > limit) times.removeFirst();  // more than the limit adds nothing
}

LoginThrottle::Verdict LoginThrottle::check(const QString& address, const QString& account, qint64 nowMs) {
    if (locked(addresses_, addressKey(address), lim_.perAddress, nowMs)) return Verdict::AddressLocked;
    if (!account.isEmpty() && locked(accounts_, account.toLower(), lim_.perAccount, nowMs)) return Verdict::AccountLocked;
    return Verdict::Allowed;
}

void LoginThrottle::failed(const QString& address, const QString& account, qint64 nowMs) {
    note(addresses_, addressKey(address), lim_.perAddress, nowMs);
    if (!account.isEmpty()) note(accounts_, account.toLower(), lim_.perAccount, nowMs);
}

}  // namespace searchd
