/*
 * Works out the price a reseller pays for a product. GetHargaProduk reads the reseller's row and
 * the product's base price, then calls GetHargaKelompok. GetHargaKelompok sums upline rebates
 * through GetRebatPerAgen, picks the group's price columns by level and checks the result against
 * the highest active parsing price. Failures inside GetHargaProduk are logged and become an empty
 * string. CekHrg falls back to the base price only when that wrapper itself throws. The helpers
 * turn stored text into checked 16-bit, 32-bit or byte values.
 */
#include "rules/pricing.h"

#include "foundation/gateways/harga_agen_table.h"
#include "foundation/gateways/kelompok_table.h"
#include "foundation/gateways/parsing_table.h"
#include "foundation/gateways/produk_table.h"
#include "foundation/gateways/reseller_table.h"
#include "rules/money.h"

#include <stdexcept>

namespace qovrel {

namespace {

// The value is narrowed to 16 bits by toInt16, and `what` names it in any error.
std::int16_t amount16(const std::string& text, const char* what) { return toInt16(wholeAmount(text, what), what); }

std::uint8_t levelByte(const std::string& text) {
    const std::int64_t v = wholeAmount(text, "level");
    // For example a level of "300" throws here. GetHargaProduk then logs it and returns an empty
    // price.
    if (v < 0 || v > 255) throw std::overflow_error("level " + std::to_string(v) + " is not a byte");
    return static_cast<std::uint8_t>(v);
}

} // namespace

std::string clsHarga::GetHargaProduk(const std::string& KdReseller, const std::string& KdProduk) {
    try {
        const DataReseller reseller = GetDataReseller(KdReseller);
        const std::int32_t base = GetHargaJualProduk(KdProduk);
        const std::uint8_t level = levelByte(reseller.Level);
        const std::int32_t g = GetHargaKelompok(reseller.Kode_kelompok, KdProduk, level, KdReseller);
        // A group price of 0 falls back to the base price: g = 0 and base = 5000 give "5000". The
        // base price is read even when it is not used, so a malformed harga_jual still ends in the
        // catch.
        return std::to_string(g != 0 ? g : base);
    } catch (const std::exception& e) {
        ctx_.log("GetHargaProduk KodeProduk=" + KdProduk + " KdReseller=" + KdReseller + e.what());
        return {};
    }
}

std::int32_t clsHarga::GetRebatPerAgen(const std::string& kelompok, const std::string& kodeReseller,
                                       std::int16_t level) {
    std::int32_t total = 0;
    try {
        HargaAgenTable agen(ctx_.db);
        std::string current = kodeReseller;
        bool chainEnds = false;
        // A level of 0 or less runs no step and gives 0. With level 2 and rebates 50 then 25, the
        // total is 75.
        for (int step = 1; step <= level; ++step) {
            // Once a step finds no row every later step asks for the same reseller and finds
            // none either, so the remaining queries are skipped; the loop still yields per step.
            if (!chainEnds) {
                if (const auto up = agen.stepUp(kelompok, current)) {
                    current = up->upline;
                    total = add32(total, amount32(up->rebat, "rebat"), "Total Rebat");
                } else {
                    chainEnds = true;
                }
            }
            // The yield happens on every step, including steps whose query was skipped.
            ctx_.pump.yield();
        }
        return total;
    } catch (const std::exception& e) {
        ctx_.log("GetRebatPerAgen [" + kelompok + ";" + kodeReseller + ";" + std::to_string(level) +
                 "]{Total Rebat=" + std::to_string(total) + "}" + e.what());
        // On failure the partial total is only logged, and the caller gets 0, which means no
        // per-agent override.
        return 0;
    }
}

std::int32_t clsHarga::GetHargaKelompok(const std::string& kelompok, const std::string& KdProduk, std::uint8_t level,
                                        const std::string& kodeReseller) {
    // The rebate sum must fit 16 bits, otherwise this call throws.
    const std::int16_t agen = toInt16(GetRebatPerAgen(kelompok, kodeReseller, level), "rebat per agen");

    std::int32_t harga = 0, hargaMaster = 0, hargaDealer = 0;
    std::int16_t rebat = 0, rebatMaster = 0, rebatDealer = 0;
    // Without a group row all six values stay 0, so only the ceiling can still produce a price.
    if (const auto row = KelompokTable(ctx_.db).harga(kelompok, KdProduk)) {
        harga = amount32(row->harga, "harga");
        hargaMaster = amount32(row->harga_master, "harga_master");
        hargaDealer = amount32(row->harga_dealer, "harga_dealer");
        rebat = amount16(row->rebat, "rebat");
        rebatMaster = amount16(row->rebat_master, "rebat_master");
        rebatDealer = amount16(row->rebat_dealer, "rebat_dealer");
    }

    std::int32_t price = 0;
    std::int16_t rebate = 0;
    // Level 1 takes the master price with no rebate. Level 2 takes the dealer price with the
    // master rebate. Any other level, including 0, takes the plain price with rebat plus
    // rebat_dealer.
    switch (level) {
    case 1: price = hargaMaster; break;
    case 2:
        price = hargaDealer;
        rebate = rebatMaster;
        break;
    default:
        price = harga;
        rebate = add16(rebat, rebatDealer, "rebat + rebat_dealer");
        break;
    }
    // The override applies only when the level had a non-zero price. It replaces that price with
    // the master price plus the per-agent rebate.
    if (agen != 0 && price != 0) {
        rebate = agen;
        price = add32(hargaMaster, agen, "harga_master + rebat per agen");
    }

    const std::int32_t ceiling = GetHargaJualParsing(KdProduk);
    // With agen 100 and hargaMaster 5000, price is 5100 and test is 5000; a ceiling of 4800 then
    // returns 4900. Without agen, test is the price itself: price 5200, rebate 30 and ceiling 5000
    // return 5030.
    const std::int32_t test = agen != 0 ? sub32(price, rebate, "harga - rebat") : price;
    if (test > ceiling) return add32(ceiling, rebate, "plafon + rebat");
    // When the level has no price, an active parsing price stands in. If both are 0 the result is
    // 0, and GetHargaProduk then uses the base price.
    if (price == 0 && ceiling > 0) return ceiling;
    return price;
}

std::int32_t clsHarga::GetHargaJualProduk(const std::string& KdProduk) {
    const auto text = ProdukTable(ctx_.db).hargaJual(KdProduk);
    return text ? amount32(*text, "harga_jual") : 0;
}

std::int32_t clsHarga::GetHargaJualParsing(const std::string& KdProduk) {
    try {
        const auto text = ParsingTable(ctx_.db).maxHargaJualAktif(KdProduk);
        return text ? amount32(*text, "harga_jual parsing") : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

DataReseller clsHarga::GetDataReseller(const std::string& KdReseller) {
    const auto row = ResellerTable(ctx_.db).record(KdReseller);
    // Throwing sends GetHargaProduk to its catch, so an unknown reseller gets an empty price
    // rather than the base price.
    if (!row) throw std::runtime_error("reseller '" + KdReseller + "' has no row");
    const Row& r = *row;
    // The columns are read as text, in the same order as DataReseller's fields.
    return DataReseller{r.text("kode_reseller"), r.text("nama_reseller"), r.text("deposit"),  r.text("alamat"),
                        r.text("pin"),           r.text("status"),        r.text("manual"),   r.text("terminal"),
                        r.text("kode_upline"),   r.text("level"),         r.text("kode_kelompok")};
}

std::string CekHrg(Context& ctx, const std::string& KdRs, const std::string& KdProduk) {
    try {
        clsHarga harga(ctx);
        return harga.GetHargaProduk(KdRs, KdProduk);
    } catch (const std::exception&) {
        // This runs only when constructing clsHarga or the call escapes GetHargaProduk's own
        // catch.
        return std::to_string(HargaJualProduk(ctx, KdProduk));
    }
}

std::int32_t HargaJualProduk(Context& ctx, const std::string& KdProduk) {
    try {
        const auto text = ProdukTable(ctx.db).hargaJual(KdProduk);
        return text ? amount32(*text, "harga_jual") : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace qovrel
