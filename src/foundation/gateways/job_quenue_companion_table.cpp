/*
 * Checks the companion job_quenue_ table for a waiting job with the given product and destination.
 */
#include "foundation/gateways/job_quenue_companion_table.h"

namespace qovrel {

bool JobQuenueCompanionTable::hasJob(const std::string& kodeProduk, const std::string& tujuan) {
    return !db_.query("SELECT kode_produk FROM job_quenue_ WHERE kode_produk = ? AND tujuan = ? LIMIT 1",
                      {kodeProduk, tujuan})
                .empty();
}

} // namespace qovrel
