/*
 * Decides whether a purchase may go ahead for a product and reseller, and builds a product code
 * from a prefix table. CekSTS returns true to allow, while JualProdukKelompok and OffLineProduk
 * return true when they have stopped the request, replying through KirimBalasan on the context's
 * terminal. Each check logs a caught exception under its own name and treats it as a refusal
 * without a reply.
 */
#include "rules/availability.h"

#include "foundation/config_values.h"
#include "foundation/gateways/produk_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/gateways/tarsim_kode_table.h"
#include "foundation/text.h"
#include "rules/deposit.h"
#include "rules/reply.h"

#include <fmt/format.h>

#include <optional>

namespace qovrel {

namespace {

constexpr const char* kGroupRuleSwitch = "Aktifkan model transaksi berdasarkan kelompok anggota";

// "hh:mm" as minutes of the day; nullopt when it is not a time.
std::optional<int> minutesOfDay(const std::string& text) {
    const std::string t = trim(text);
    const auto colon = t.find(':');
    // At least one character is needed on each side of the colon, so "9:" and ":30" are rejected;
    // "9:30" gives 570.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= t.size()) return std::nullopt;
    const std::string h = t.substr(0, colon), m = t.substr(colon + 1);
    if (!isWholeNumber(h) || !isWholeNumber(m)) return std::nullopt;
    const auto hours = leadingNumber(h), minutes = leadingNumber(m);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
    return static_cast<int>(hours * 60 + minutes);
}

} // namespace

bool CekSTS(Context& ctx, const std::string& kdRs, const std::string& number, const std::string& kdProduk,
            const std::string& tujuan) {
    try {
        // A product with no status row counts as status 1 and is allowed.
        const std::int64_t status = ProdukTable(ctx.db).status(kdProduk).value_or(1);
        if (status == 1) return true;
        // The cancellation reply has no transaction behind it, so serial, id and price get fixed
        // placeholders and the product code stands in for its name.
        std::string text = fillTemplate(Balasan(ctx, "PembatalanTransaksi"),
                                        {{"<sn>", "N/A"},
                                         {"<trxid>", "0000"},
                                         {"<produk>", kdProduk},
                                         {"<namaproduk>", kdProduk},
                                         {"<tujuan>", tujuan},
                                         {"<harga>", "0"}});
        // Both deposit fields show the same current balance, since the request is refused.
        const std::string deposit = formatAmount(leadingNumber(Deposit(ctx, kdRs)));
        text = fillTemplate(text, {{"<depositawal>", deposit},
                                   {"<deposit>", deposit},
                                   {"<datetime>", ctx.now()},
                                   {"<terminal>", std::to_string(ctx.rt.NomorTerminal)},
                                   {"<trx>", ""}});
        // Status 2 is labelled a fault; any other status except 1 is labelled closed.
        text = (status == 2 ? "(PRODUK GANGGUAN) " : "(PRODUK CLOSE) ") + text;
        KirimBalasan(ctx, number, text, ctx.rt.NomorTerminal);
        return false;
    } catch (const std::exception& e) {
        ctx.log("CekSTS " + kdRs + " " + kdProduk + " @" + e.what());
        return false;
    }
}

// Returns false to let the sale go on when the switch reads 0, the reseller has level 0 or no row,
// or the group lists the product with status 0; otherwise returns true.
bool JualProdukKelompok(Context& ctx, const std::string& kdRs, const std::string& number,
                        const std::string& kdProduk, const std::string& tuj) {
    try {
        if (BalasanAngka(ctx, kGroupRuleSwitch) == 0) return false;
        ResellerTable resellers(ctx.db);
        const auto area = resellers.alamatDanLevel(kdRs);
        const std::string alamat = area ? area->first : "NC";
        const std::int64_t level = area ? area->second : 0;
        if (level == 0) return false;

        // The group's row of the product: (product code, status); none means the group does not list it.
        const auto row = resellers.produkKelompok(kdRs, kdProduk);
        const std::string groupCode = row ? row->first : "NC";
        const std::int64_t groupStatus = row ? row->second : 0;
        if (row && groupStatus == 0) return false;

        const std::string now = ctx.now();
        if (!ProdukTable(ctx.db).namaProduk(kdProduk)) {
            // An unknown product code is refused with its own message, whatever the group row
            // says.
            KirimBalasan(ctx, number,
                         "Kode Produk [" + kdProduk + "] GAGAL Untuk Tujuan " + tuj +
                             " Tidak ada dalam DAFTAR PRODUK, Coba Pakai Produk/Nominal Lain " + now,
                         ctx.rt.NomorTerminal);
        } else if (groupStatus == 1 || groupCode == "NC") {
            // Group status 1 or no group row is refused with the Pesan8 template from opcode.ini;
            // a row with any other status skips both replies yet still returns true.
            const std::string text = fillTemplate(ctx.util.ReadINI("opcode.ini", "Pesan", "Pesan8"),
                                                  {{"<area>", alamat},
                                                   {"<kodeproduk>", kdProduk},
                                                   {"<tujuan>", tuj},
                                                   {"<datetime>", now}});
            KirimBalasan(ctx, number, text, ctx.rt.NomorTerminal);
            ctx.log("<" + groupCode + "><" + std::to_string(groupStatus) + ">-JualProdukKelompok=> KDRS:<" + kdRs +
                    ">, Number:<" + number + ">, Produk:<" + kdProduk + ">[" + tuj +
                    "] GAGAL!!!, NB: jatah Produk dia Tdk tersedia di Kelompok");
        }
        return true;
    } catch (const std::exception& e) {
        ctx.log("JualProdukKelompok " + kdRs + " " + kdProduk + " @" + e.what());
        return true;
    }
}

// Returns true after replying when the product's letter stem is listed in the rule and the current
// time falls inside its "hh:mm s/d hh:mm" window, taken from the text before "->"; false
// otherwise.
bool OffLineProduk(Context& ctx, const std::string& kdProduk, const std::string& tujuan, const std::string& number) {
    try {
        const std::string& rule = ctx.rt.timeOfflineProduk;
        // A rule containing "[off]" disables the check for every product.
        if (rule.find("[off]") != std::string::npos) return false;
        // A code without letters names no stem; it must not match the separators of every rule.
        const std::string stem = toLower(ctx.util.RegexFind("[a-zA-Z]+", kdProduk));
        // The stem must be followed by ";" in the rule, e.g. code "ABC10" needs "abc;".
        if (stem.empty() || rule.find(stem + ";") == std::string::npos) return false;

        const std::string window = rule.substr(0, rule.find("->"));
        const auto sep = window.find("s/d");
        if (sep == std::string::npos) return false;
        const std::string startTime = window.substr(0, sep), endTime = window.substr(sep + 3);
        const auto start = minutesOfDay(startTime), end = minutesOfDay(endTime);
        const auto now = minutesOfDay(formatTimeOfDay(ctx.clock.now()));
        if (!start || !end || !now) {
            ctx.log("OffLineProduk aturan tidak terbaca: " + rule);
            return false;
        }
        const int toStart = *start - *now, toEnd = *end - *now;

        int minutes = 0;       // shown before the reply
        const char* state = ""; // "Sedang" inside the window, "Masih" before its end past midnight
        // E.g. 13:00 s/d 15:00 at 14:00: toStart is -60 and toEnd 60, so the product is offline
        // and -60 is shown.
        if (*start < *end) {
            // A window inside one day: offline only between its start and its end.
            if (toStart > 0 || toEnd < 0) return false;
            minutes = toStart, state = "Sedang";
        } else if (toStart > 0 && toEnd >= 0) {
            // A window past midnight, e.g. 22:00 s/d 06:00 at 03:00: toStart 1140 and toEnd 180,
            // so it is still closed and 180 is shown.
            minutes = toEnd, state = "Masih";
        } else if (toStart <= 0) {
            // The same window at 23:00 has toStart -60, so it is inside the window; at 12:00
            // toStart 600 and toEnd -360 reach the last branch and the sale goes on.
            minutes = toStart, state = "Sedang";
        } else {
            return false;
        }
        const std::string text =
            fmt::format("({}) Maaf TRX Produk {}.{} {} CLOSE/OFFLINE, Antara Jam ({}). OPEN Lagi Jam {} @{}", minutes,
                        kdProduk, tujuan, state, replaceAll(window, "s/d", " s/d "), endTime, ctx.now());
        KirimBalasan(ctx, number, text, ctx.rt.NomorTerminal);
        return true;
    } catch (const std::exception& e) {
        ctx.log("OffLineProduk " + kdProduk + " @" + e.what());
        return true;
    }
}

// Joins the prefix stored for hlr with the nominal, e.g. prefix "S" and "10" give "S10"; empty
// when no prefix exists or the lookup throws, which is logged.
std::string Kode_Produk(Context& ctx, const std::string& hlr, const std::string& nominal) {
    try {
        if (auto kode = TarsimKodeTable(ctx.db).kode(hlr)) return *kode + nominal;
    } catch (const std::exception& e) {
        ctx.log("Kode_Produk " + hlr + " @" + e.what());
    }
    return {};
}

} // namespace qovrel
