#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// The reseller values a price computation carries, read from the reseller's row.
struct DataReseller {
    std::string Kode_reseller, Nama_reseller, Deposit, Alamat, Pin, Status, Manual, Terminal, Kode_upline, Level,
        Kode_kelompok;
};

// The price a reseller pays for a product: its group's price for its level, the upline rebate
// chain, the ceiling of the active parsing rows and, last, the product's base price.
// Made for one call; nothing is cached.
class clsHarga {
public:
    explicit clsHarga(Context& ctx) : ctx_(ctx) {}

    // The price as plain decimal digits; "" (and one log line) when it cannot be worked out.
    std::string GetHargaProduk(const std::string& KdReseller, const std::string& KdProduk);

private:
    // Sum of the per-agent rebates over `level` steps up the chain; yields to the event loop
    // once per step. Logs and gives 0 on failure.
    std::int32_t GetRebatPerAgen(const std::string& kelompok, const std::string& kodeReseller, std::int16_t level);
    // The group price for the level, with the per-agent override and the ceiling. Throws.
    std::int32_t GetHargaKelompok(const std::string& kelompok, const std::string& KdProduk, std::uint8_t level,
                                  const std::string& kodeReseller);
    // `harga_jual` of the product, 0 when it has no row. Throws.
    std::int32_t GetHargaJualProduk(const std::string& KdProduk);
    // Highest `harga_jual` of the product's active parsing rows; 0 when none or on any failure.
    std::int32_t GetHargaJualParsing(const std::string& KdProduk);
    // The reseller's row. Throws std::runtime_error when there is none.
    DataReseller GetDataReseller(const std::string& KdReseller);

    Context& ctx_;
};

// The reseller's price (clsHarga); the product's base price as digits if the wrapper itself fails.
std::string CekHrg(Context& ctx, const std::string& KdRs, const std::string& KdProduk);

// `harga_jual` of the product; 0 when it has no row or on any failure.
std::int32_t HargaJualProduk(Context& ctx, const std::string& KdProduk);

} // namespace qovrel
