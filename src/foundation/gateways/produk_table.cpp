/*
 * Reads single columns of one product from `produk` by its code, and lists an operator's products
 * by base price. Each single lookup uses LIMIT 1 without ORDER BY, so a duplicated code yields
 * whichever row the server returns first.
 */
#include "foundation/gateways/produk_table.h"

namespace qovrel {

std::optional<std::int64_t> ProdukTable::status(const std::string& kodeProduk) {
    return db_.query("SELECT status FROM produk WHERE kode_produk = ? LIMIT 1", {kodeProduk}).firstInteger("status");
}

std::optional<std::string> ProdukTable::namaProduk(const std::string& kodeProduk) {
    return db_.query("SELECT nama_produk FROM produk WHERE kode_produk = ? LIMIT 1", {kodeProduk})
        .optionalText("nama_produk");
}

std::optional<std::string> ProdukTable::namaProdukStok(const std::string& kodeProduk) {
    // A product whose row exists but whose stok is not '1' also gives nullopt, the same as a
    // missing product.
    return db_
        .query("SELECT kode_produk, nama_produk FROM produk WHERE kode_produk = ? AND stok = '1' LIMIT 1", {kodeProduk})
        .optionalText("nama_produk");
}

std::optional<std::int64_t> ProdukTable::tipe(const std::string& kodeProduk) {
    return db_.query("SELECT tipe FROM produk WHERE kode_produk = ? LIMIT 1", {kodeProduk}).firstInteger("tipe");
}

std::optional<std::string> ProdukTable::hargaJual(const std::string& kodeProduk) {
    return db_.query("SELECT harga_jual FROM produk WHERE kode_produk = ? LIMIT 1", {kodeProduk})
        .optionalText("harga_jual");
}

std::vector<std::pair<std::string, std::string>> ProdukTable::hargaDasarOperator(const std::string& kodeOpr) {
    std::vector<std::pair<std::string, std::string>> out;
    // Ties on harga_jual are broken by product code, so the list comes back in the same order on
    // each call.
    for (const Row& r : db_.query("SELECT kode_produk, harga_jual FROM produk WHERE kode_opr = ? "
                                  "ORDER BY harga_jual ASC, kode_produk",
                                  {kodeOpr}))
        out.emplace_back(r.text("kode_produk"), r.text("harga_jual"));
    return out;
}

} // namespace qovrel
