/*
 * Counts and adds customer-service complaint rows for a sender identity.
 */
#include "foundation/gateways/custserv_table.h"

#include "foundation/text.h"

namespace qovrel {

std::int64_t CustservTable::countStartingWith(const std::string& hpReseller, const std::string& awal) {
    // The escaped prefix followed by "%" makes LIKE a starts-with test, so awal "ISI" matches "ISI
    // 5000" but not "XISI".
    return db_.query("SELECT COUNT(*) AS n FROM custserv WHERE hp_reseller = ? AND keterangan LIKE ?",
                     {hpReseller, escapeLike(awal) + "%"})
        .firstInteger("n")
        .value_or(0);
}

void CustservTable::insert(const std::string& kodeReseller, const std::string& hpReseller,
                           const std::string& keterangan) {
    db_.execute("INSERT INTO custserv (kode_reseller, hp_reseller, keterangan) VALUES (?, ?, ?)",
                {kodeReseller, hpReseller, keterangan});
}

} // namespace qovrel
