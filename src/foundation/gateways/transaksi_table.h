#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qovrel {

// SQL of the ledger `transaksi` and its read-only reporting companion `transaksi_`.
class TransaksiTable {
public:
    explicit TransaksiTable(Database& db) : db_(db) {}

    struct Entry {
        std::string kodeTransaksi;
        std::string datetime; // both datetime_sms and datetime_transaksi
        std::string kodeProduk, tujuan, kodeReseller, hpReseller;
        std::int64_t depositAwal = 0, depositAkhir = 0, hargaBeli = 0, hargaDasar = 0;
        int terminal = 0, status = 0;
        std::string keterangan;
    };
    // Writes one ledger row; returns its id.
    std::int64_t insert(const Entry& e);

    // Sum of `harga_beli` of the reseller's waiting (status '2') rows; nullopt when the sum is empty.
    std::optional<std::string> sumMenunggu(const std::string& kodeReseller);
    // The same from the companion table `transaksi_`.
    std::optional<std::string> sumMenungguCompanion(const std::string& kodeReseller);

    // True when the terminal has a success or waiting row of the product between the two times.
    bool adaTransaksiHariIni(const std::string& dayStart, const std::string& dayEnd, const std::string& kodeProduk,
                             const std::string& terminal);
    // Among the terminals that have such rows, the one with the fewest (ties in the server's order).
    std::optional<std::string> terminalTersedikit(const std::string& dayStart, const std::string& dayEnd,
                                                  const std::string& kodeProduk,
                                                  const std::vector<std::string>& terminals);

private:
    Database& db_;
};

} // namespace qovrel
