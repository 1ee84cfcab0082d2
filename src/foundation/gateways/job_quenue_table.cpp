#include "foundation/gateways/job_quenue_table.h"

namespace qovrel {

void JobQuenueTable::insertReply(const std::string& datetime, const std::string& tujuan, const std::string& pesan,
                                 int terminal) {
    db_.execute("INSERT INTO job_quenue (datetime, kode_produk, tujuan, pesan, kode_reseller, hp_reseller, terminal) "
                "VALUES (?, '-', ?, ?, 'ADMIN', 'ADMIN', ?)",
                {datetime, tujuan, pesan, terminal});
}

bool JobQuenueTable::hasJobFor(const std::string& terminal) {
    return !db_.query("SELECT terminal FROM job_quenue WHERE terminal = ? LIMIT 1", {terminal}).empty();
}

} // namespace qovrel
