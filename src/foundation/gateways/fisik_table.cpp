/*
 * Tells whether the fisik table holds any row for a product and destination pair.
 */
#include "foundation/gateways/fisik_table.h"

namespace qovrel {

bool FisikTable::exists(const std::string& kodeProduk, const std::string& tujuan) {
    return !db_.query("SELECT id FROM fisik WHERE kode_produk = ? AND tujuan = ? LIMIT 1", {kodeProduk, tujuan}).empty();
}

} // namespace qovrel
