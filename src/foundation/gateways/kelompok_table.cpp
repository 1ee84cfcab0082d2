/*
 * Reads and writes the `kelompok` rows that hold one product's prices and rebates for one group.
 * Reads return the server's text in a Harga, and writes take numbers. The ForUpdate reads lock
 * rows until the caller's open transaction ends, so a read followed by setHarga, setHargaDealer or
 * setHargaAgen in that same transaction meets no other writer in between. hargaOperator joins
 * reseller, group, terminal routes and products into one price list for an operator.
 */
#include "foundation/gateways/kelompok_table.h"

namespace qovrel {

std::optional<KelompokTable::Harga> KelompokTable::harga(const std::string& kodeKelompok,
                                                         const std::string& kodeProduk) {
    // ORDER BY id with LIMIT 1 keeps the pick stable when a group holds the same product more than
    // once: the row with the lowest id wins.
    Result r = db_.query("SELECT harga, harga_master, harga_dealer, rebat, rebat_master, rebat_dealer FROM kelompok "
                         "WHERE kode_kelompok = ? AND kode_produk = ? ORDER BY id LIMIT 1",
                         {kodeKelompok, kodeProduk});
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    return Harga{row.text("harga"), row.text("harga_master"), row.text("harga_dealer"),
                 row.text("rebat"), row.text("rebat_master"), row.text("rebat_dealer")};
}

std::vector<std::int64_t> KelompokTable::ids(const std::string& kodeKelompok) {
    std::vector<std::int64_t> out;
    for (const Row& r : db_.query("SELECT id FROM kelompok WHERE kode_kelompok = ? ORDER BY id", {kodeKelompok}))
        out.push_back(r.integer("id"));
    return out;
}

std::optional<KelompokTable::Harga> KelompokTable::hargaForUpdate(std::int64_t id) {
    Result r = db_.query("SELECT harga, harga_master, harga_dealer, rebat, rebat_master, rebat_dealer FROM kelompok "
                         "WHERE id = ? FOR UPDATE",
                         {id});
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    return Harga{row.text("harga"), row.text("harga_master"), row.text("harga_dealer"),
                 row.text("rebat"), row.text("rebat_master"), row.text("rebat_dealer")};
}

std::optional<KelompokTable::Harga> KelompokTable::hargaForUpdate(const std::string& kodeKelompok,
                                                                   const std::string& kodeProduk) {
    // With no LIMIT, every row of the group and product is locked, not only the one returned. The
    // front row has the lowest id, the same row harga() picks. This matters because setHargaDealer
    // and setHargaAgen update all of those rows.
    Result r = db_.query("SELECT harga, harga_master, harga_dealer, rebat, rebat_master, rebat_dealer FROM kelompok "
                         "WHERE kode_kelompok = ? AND kode_produk = ? ORDER BY id FOR UPDATE",
                         {kodeKelompok, kodeProduk});
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    return Harga{row.text("harga"), row.text("harga_master"), row.text("harga_dealer"),
                 row.text("rebat"), row.text("rebat_master"), row.text("rebat_dealer")};
}

void KelompokTable::setHarga(std::int64_t id, const HargaBaru& v) {
    // Values are bound in column-list order, then id. HargaBaru's numbers are written as given,
    // with no check against the current values.
    db_.execute("UPDATE kelompok SET harga = ?, harga_master = ?, harga_dealer = ?, rebat = ?, rebat_master = ?, "
                "rebat_dealer = ? WHERE id = ?",
                {v.harga, v.harga_master, v.harga_dealer, v.rebat, v.rebat_master, v.rebat_dealer, id});
}

void KelompokTable::setHargaDealer(const std::string& kodeKelompok, const std::string& kodeProduk,
                                   std::int64_t hargaDealer, std::int64_t rebatMaster) {
    // The WHERE clause names the product before the group, so the values are bound in that order,
    // not in parameter order. Every matching row changes, and a missing pair changes nothing
    // without any signal to the caller.
    db_.execute("UPDATE kelompok SET harga_dealer = ?, rebat_master = ? WHERE kode_produk = ? AND kode_kelompok = ?",
                {hargaDealer, rebatMaster, kodeProduk, kodeKelompok});
}

void KelompokTable::setHargaAgen(const std::string& kodeKelompok, const std::string& kodeProduk, std::int64_t harga,
                                 std::int64_t rebat) {
    // Same binding order as setHargaDealer: product, then group.
    db_.execute("UPDATE kelompok SET harga = ?, rebat = ? WHERE kode_produk = ? AND kode_kelompok = ?",
                {harga, rebat, kodeProduk, kodeKelompok});
}

// The WHERE conditions on prd and p drop every row where those left joins found nothing, so a
// product comes back only if it is in the group, in `produk` under the operator, and on an active
// route. Example: a product at base price 5000 routed through parsing ids 7 and 3 gives two
// entries, id 3 first, after every product with a lower base price.
std::vector<KelompokTable::HargaOperator> KelompokTable::hargaOperator(const std::string& kodeReseller,
                                                                       const std::string& kodeOpr) {
    // Rows of one product keep the database's order unless a tie-break names one: the terminal
    // rows by id, so that the same tables always give the same list.
    Result r = db_.query(
        "SELECT k.kode_produk AS kode_produk, k.harga_master AS harga_master, k.harga_dealer AS harga_dealer, "
        "k.harga AS harga, k.rebat_master AS rebat_master, k.rebat_dealer AS rebat_dealer, k.rebat AS rebat, "
        "p.harga_jual AS harga_jual_terminal, r.level AS level FROM reseller r "
        "LEFT JOIN kelompok k ON (k.kode_kelompok = r.kode_kelompok) "
        "LEFT JOIN parsing p ON (k.kode_produk = p.kode_produk) "
        "LEFT JOIN harga_agen hg ON (r.kode_reseller = hg.kode_reseller) "
        "LEFT JOIN produk prd ON (prd.kode_produk = k.kode_produk) "
        "WHERE prd.kode_opr = ? AND r.kode_reseller = ? AND p.active = '1' "
        "ORDER BY prd.harga_jual ASC, k.kode_produk, p.id, k.id",
        {kodeOpr, kodeReseller});
    std::vector<HargaOperator> out;
    for (const Row& row : r)
        out.push_back({row.text("kode_produk"), row.text("harga_master"), row.text("harga_dealer"), row.text("harga"),
                       row.text("rebat_master"), row.text("rebat_dealer"), row.text("rebat"),
                       row.text("harga_jual_terminal"), row.text("level")});
    return out;
}

} // namespace qovrel
