#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qovrel {

// SQL of the `kelompok` table (a price group's price of each product).
class KelompokTable {
public:
    explicit KelompokTable(Database& db) : db_(db) {}

    // The price and rebate values of a group's row, as the server gives them (empty for NULL).
    struct Harga {
        std::string harga, harga_master, harga_dealer, rebat, rebat_master, rebat_dealer;
    };
    // The first row of the group and product; nullopt when there is none.
    std::optional<Harga> harga(const std::string& kodeKelompok, const std::string& kodeProduk);

    // Ids of the group's rows, in row order.
    std::vector<std::int64_t> ids(const std::string& kodeKelompok);
    // The values of one row, locked until the open transaction ends; nullopt when it is gone.
    std::optional<Harga> hargaForUpdate(std::int64_t id);
    // harga() of the group and product, its rows locked until the open transaction ends.
    std::optional<Harga> hargaForUpdate(const std::string& kodeKelompok, const std::string& kodeProduk);
    // Every price and rebate of one row, as numbers to write.
    struct HargaBaru {
        std::int64_t harga = 0, harga_master = 0, harga_dealer = 0, rebat = 0, rebat_master = 0, rebat_dealer = 0;
    };
    void setHarga(std::int64_t id, const HargaBaru& values);
    // The dealer price and the dealer-to-master rebate of the group's rows of a product.
    void setHargaDealer(const std::string& kodeKelompok, const std::string& kodeProduk, std::int64_t hargaDealer,
                        std::int64_t rebatMaster);
    // The agent price and the agent rebate of the group's rows of a product.
    void setHargaAgen(const std::string& kodeKelompok, const std::string& kodeProduk, std::int64_t harga,
                      std::int64_t rebat);

    // One product of an operator as a reseller's group sells it through an active terminal: the
    // group's values, the terminal's price (`parsing`.`harga_jual`) and the reseller's level, as
    // the server gives them. A product served by several terminals comes once per terminal.
    struct HargaOperator {
        std::string kode_produk, harga_master, harga_dealer, harga, rebat_master, rebat_dealer, rebat,
            harga_jual_terminal, level;
    };
    // Cheapest product (base price) first.
    std::vector<HargaOperator> hargaOperator(const std::string& kodeReseller, const std::string& kodeOpr);

private:
    Database& db_;
};

} // namespace qovrel
