#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qovrel {

// SQL of the `produk` table (the product catalogue).
class ProdukTable {
public:
    explicit ProdukTable(Database& db) : db_(db) {}

    // `status` of the product; nullopt when the product has no row.
    std::optional<std::int64_t> status(const std::string& kodeProduk);
    // `nama_produk` of the product; nullopt when the product has no row.
    std::optional<std::string> namaProduk(const std::string& kodeProduk);
    // `nama_produk` of the product when it is sold from stock (stok '1'); nullopt otherwise.
    std::optional<std::string> namaProdukStok(const std::string& kodeProduk);
    // `tipe` of the product; nullopt when the product has no row.
    std::optional<std::int64_t> tipe(const std::string& kodeProduk);

    // `harga_jual` (the base price) as the server gives it (empty for NULL); nullopt when no row.
    std::optional<std::string> hargaJual(const std::string& kodeProduk);

    // (`kode_produk`, `harga_jual`) of every product of the operator, cheapest first.
    std::vector<std::pair<std::string, std::string>> hargaDasarOperator(const std::string& kodeOpr);

private:
    Database& db_;
};

} // namespace qovrel
