#include "services/price_list.h"

#include "foundation/db/database_error.h"
#include "foundation/db/value.h"
#include "foundation/gateways/harga_agen_table.h"
#include "foundation/gateways/kelompok_table.h"
#include "foundation/gateways/produk_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/text.h"
#include "rules/money.h"

#include <set>
#include <stdexcept>

namespace qovrel {

namespace {

std::string tidakDitemukan(const std::string& KodeOpr) {
    return "Maaf Kode:(" + KodeOpr + ") Tidak Di Temukan hubungi customer service kami";
}

// A stored price or rebate; an empty (NULL) one counts as 0.
std::int64_t nilai(const std::string& text, const char* what) {
    return trimView(text).empty() ? 0 : wholeAmount(text, what);
}

// The price of one row for the reseller's level, lifted to the terminal's price (plus the rebates
// below it) when the group price is under it.
std::int64_t hargaBaris(const KelompokTable::HargaOperator& r, const std::string& agen) {
    const std::int64_t L = leadingNumber(r.level);
    const std::int64_t H = nilai(r.harga_jual_terminal, "harga_jual");
    const std::int64_t master = nilai(r.harga_master, "harga_master");
    const bool adaAgen = agen != "0";
    const std::int64_t A = adaAgen ? wholeAmount(agen, "rebat agen") : 0;
    const std::int64_t rebatAtas = adaAgen ? A : nilai(r.rebat_master, "rebat_master");
    const std::int64_t rebatDealer = nilai(r.rebat_dealer, "rebat_dealer");
    std::int64_t P = 0;
    if (L == 1) {
        P = master;
        if (P < H) P = H;
    } else if (L == 2) {
        P = adaAgen ? master + A : nilai(r.harga_dealer, "harga_dealer");
        if (P < H) P = H + rebatAtas;
    } else if (L == 3) {
        P = adaAgen ? master + A : nilai(r.harga, "harga");
        if (P < H) P = H + rebatAtas + rebatDealer;
    } else {
        P = master + A;
        if (P < H) P = H + rebatAtas + rebatDealer;
    }
    return P;
}

} // namespace

std::string RebatAgen(Context& ctx, const std::string& kelompok, const std::string& KdReseller, std::int64_t level) {
    // Levels are bytes: anything else is a broken row, not a chain to walk.
    if (level < 0 || level > 255) throw std::overflow_error("level " + std::to_string(level) + " is not a byte");
    HargaAgenTable agen(ctx.db);
    std::int32_t total = 0;
    std::string current = KdReseller;
    // A step without a row ends the chain: every later step would ask for the same reseller.
    for (std::int64_t step = 1; step <= level; ++step) {
        const auto up = agen.stepUp(kelompok, current);
        if (!up) break;
        current = up->upline;
        total = add32(total, amount32(up->rebat, "rebat"), "rebat agen");
    }
    return std::to_string(total);
}

std::string HargaDasarOpr(Context& ctx, const std::string& KodeOpr) {
    std::string list;
    for (const auto& [kode, harga] : ProdukTable(ctx.db).hargaDasarOperator(KodeOpr)) list += ", " + kode + "=" + harga;
    return list.empty() ? list : list.substr(1);
}

std::string CekHarga2(Context& ctx, const std::string& KdReseller, const std::string& KodeOpr) {
    try {
        const auto reseller = ResellerTable(ctx.db).record(KdReseller);
        if (!reseller) throw std::runtime_error("reseller '" + KdReseller + "' has no row");
        const std::string agen = RebatAgen(ctx, reseller->text("kode_kelompok"), KdReseller,
                                           leadingNumber(reseller->text("level")));
        std::string list;
        std::set<std::string> listed;
        // Rows come cheapest product first: the first row of a product fixes its price.
        for (const auto& row : KelompokTable(ctx.db).hargaOperator(KdReseller, KodeOpr))
            if (listed.insert(row.kode_produk).second)
                list += ";" + row.kode_produk + "=" + std::to_string(hargaBaris(row, agen));
        if (!list.empty()) return list.substr(1);
        const std::string dasar = HargaDasarOpr(ctx, KodeOpr);
        if (dasar.empty()) return tidakDitemukan(KodeOpr);
        return "Daftar Harga Dasar " + dasar;
    } catch (const DatabaseError&) {
        throw;
    } catch (const std::exception& e) {
        ctx.log("CekHarga2 " + KdReseller + " " + KodeOpr + " " + e.what());
        return "ERROR: " + tidakDitemukan(KodeOpr);
    }
}

} // namespace qovrel
