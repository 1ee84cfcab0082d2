#include "foundation/gateways/kelompok_table.h"

namespace qovrel {

std::optional<KelompokTable::Harga> KelompokTable::harga(const std::string& kodeKelompok,
                                                         const std::string& kodeProduk) {
    Result r = db_.query("SELECT harga, harga_master, harga_dealer, rebat, rebat_master, rebat_dealer FROM kelompok "
                         "WHERE kode_kelompok = ? AND kode_produk = ? ORDER BY id LIMIT 1",
                         {kodeKelompok, kodeProduk});
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    return Harga{row.text("harga"), row.text("harga_master"), row.text("harga_dealer"),
                 row.text("rebat"), row.text("rebat_master"), row.text("rebat_dealer")};
}

} // namespace qovrel
