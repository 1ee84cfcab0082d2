#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qovrel {

// SQL of the `parsing` table: which terminal executes which product, with its command template.
class ParsingTable {
public:
    explicit ParsingTable(Database& db) : db_(db) {}

    struct Route {
        std::string cmd;
        std::string terminal;
        std::string target;
    };

    // The first row (by id) of the product at the terminal; only active rows unless `anyState`.
    std::optional<Route> route(const std::string& kodeProduk, const std::string& terminal, bool anyState = false);
    // Terminals whose row of the product is active and whose `terminal` row is on, in the database's order.
    std::vector<std::string> activeTerminalsOn(const std::string& kodeProduk);
    // True when the terminal has an active row of the product (at the priority level, when one is given).
    bool isActiveAt(const std::string& kodeProduk, const std::string& terminal,
                    std::optional<int> prioritas = std::nullopt);
    // `harga_beli` of the product at the terminal; nullopt when there is no row.
    std::optional<std::string> hargaBeli(const std::string& kodeProduk, const std::string& terminal);

    // The highest `harga_jual` of the product's active rows; nullopt when it has none.
    std::optional<std::string> maxHargaJualAktif(const std::string& kodeProduk);

    // Switches the product on (1) or off (0) at the terminal; the number of rows changed.
    std::uint64_t setActive(const std::string& kodeProduk, const std::string& terminal, int active);
    // Sets the product's stock counter at the terminal; the number of rows changed.
    std::uint64_t setDecStok(const std::string& kodeProduk, const std::string& terminal, std::int64_t stok);
    // (`kode_produk`, `dec_stok`) of every row of the terminal, by product code.
    std::vector<std::pair<std::string, std::string>> stokTerminal(const std::string& terminal);

private:
    Database& db_;
};

} // namespace qovrel
