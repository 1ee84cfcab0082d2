/*
 * Reads and writes harga_agen rows, each linking a reseller to its upline within a group and
 * carrying a rebate. stepUp follows one link of that chain. exists reports whether a reseller has
 * a row in a group. setRebat changes the rebate of existing rows, and insert adds a new link with
 * zero prices.
 */
#include "foundation/gateways/harga_agen_table.h"

namespace qovrel {

std::optional<HargaAgenTable::Step> HargaAgenTable::stepUp(const std::string& kodeKelompok,
                                                           const std::string& kodeReseller) {
    // ORDER BY id picks the oldest row when a reseller has several in the group, so repeated calls
    // return the same step.
    Result r = db_.query("SELECT kode_produk, rebat FROM harga_agen WHERE kode_kelompok = ? AND kode_reseller = ? ORDER BY id LIMIT 1",
                         {kodeKelompok, kodeReseller});
    if (r.empty()) return std::nullopt;
    return Step{r.front().text("kode_produk"), r.front().text("rebat")};
}

bool HargaAgenTable::exists(const std::string& kodeKelompok, const std::string& kodeReseller) {
    return !db_.query("SELECT kode_reseller FROM harga_agen WHERE kode_reseller = ? AND kode_kelompok = ? LIMIT 1",
                      {kodeReseller, kodeKelompok})
                .empty();
}

void HargaAgenTable::setRebat(const std::string& kodeKelompok, const std::string& kodeReseller, std::int64_t rebat) {
    // Changes every matching row, not only the first one that stepUp reads.
    db_.execute("UPDATE harga_agen SET rebat = ? WHERE kode_reseller = ? AND kode_kelompok = ?",
                {rebat, kodeReseller, kodeKelompok});
}

void HargaAgenTable::insert(const std::string& kodeKelompok, const std::string& kodeReseller,
                            const std::string& upline, std::int64_t rebat) {
    db_.execute("INSERT INTO harga_agen (kode_kelompok, kode_reseller, kode_produk, harga, harga_agen, rebat) "
                "VALUES (?, ?, ?, 0, 0, ?)",
                {kodeKelompok, kodeReseller, upline, rebat});
}

} // namespace qovrel
