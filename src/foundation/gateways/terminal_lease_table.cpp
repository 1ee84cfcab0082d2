#include "foundation/gateways/terminal_lease_table.h"

namespace qovrel {

void TerminalLeaseTable::claim(int terminal, const std::string& host, std::int64_t pid, const std::string& token,
                               int seconds, const std::string& replacing) {
    // One statement that every claimant writes: on a cluster two claims of one terminal conflict
    // at commit instead of both succeeding on their own nodes. The assignments run in order, so
    // `token` is compared before it changes and `expires` after.
    db_.execute("INSERT INTO terminal_lease (terminal, host, pid, token, since, expires) "
                "VALUES (?, ?, ?, ?, NOW(), NOW() + INTERVAL ? SECOND) ON DUPLICATE KEY UPDATE "
                "host = IF(expires <= NOW() OR token = VALUES(token) OR token = ?, VALUES(host), host), "
                "pid = IF(expires <= NOW() OR token = VALUES(token) OR token = ?, VALUES(pid), pid), "
                "since = IF(token = VALUES(token), since, IF(expires <= NOW() OR token = ?, NOW(), since)), "
                "token = IF(expires <= NOW() OR token = VALUES(token) OR token = ?, VALUES(token), token), "
                "expires = IF(token = VALUES(token), VALUES(expires), expires)",
                {terminal, host, static_cast<long long>(pid), token, seconds, replacing, replacing, replacing,
                 replacing});
}

std::optional<TerminalLeaseTable::Holder> TerminalLeaseTable::holderForUpdate(int terminal) {
    Result r = db_.query("SELECT host, pid, token, since, TIMESTAMPDIFF(SECOND, NOW(), expires) AS left_s "
                         "FROM terminal_lease WHERE terminal = ? FOR UPDATE",
                         {terminal});
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    return Holder{row.text("host"), row.integer("pid"), row.text("token"), row.text("since"), row.integer("left_s")};
}

void TerminalLeaseTable::release(int terminal, const std::string& token) {
    db_.execute("DELETE FROM terminal_lease WHERE terminal = ? AND token = ?", {terminal, token});
}

} // namespace qovrel
