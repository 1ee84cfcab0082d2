#include "foundation/gateways/harga_agen_table.h"

namespace qovrel {

std::optional<HargaAgenTable::Step> HargaAgenTable::stepUp(const std::string& kodeKelompok,
                                                           const std::string& kodeReseller) {
    Result r = db_.query("SELECT kode_produk, rebat FROM harga_agen WHERE kode_kelompok = ? AND kode_reseller = ? ORDER BY id LIMIT 1",
                         {kodeKelompok, kodeReseller});
    if (r.empty()) return std::nullopt;
    return Step{r.front().text("kode_produk"), r.front().text("rebat")};
}

} // namespace qovrel
