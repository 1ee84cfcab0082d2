/*
 * Handles the terminal stock command. It first checks that the sender may manage terminals, then
 * uses the last word to choose between switching a product on or off, setting its counter, or
 * listing all counters of the terminal, and answers once through KirimBalasan.
 */
#include "rules/stock_command.h"

#include "foundation/db/value.h"
#include "foundation/gateways/parsing_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/text.h"
#include "rules/reply.h"

#include <limits>
#include <vector>

namespace qovrel {

namespace {

constexpr std::int64_t kStatusMaster = 2;

// Blanks and semicolons become commas before splitting, and empty items are skipped. So "R1; r2
// R3" gives R1, r2 and R3, each matched ignoring case.
bool dalamDaftarPengelola(Context& ctx, const std::string& kode) {
    const std::string daftar = ctx.util.ReadINI("Setting.ini", "Software", "TerminalManagers");
    for (const std::string& item : split(replaceAll(replaceAll(daftar, ";", ","), " ", ","), ","))
        if (!trimView(item).empty() && equalsNoCase(trim(item), kode)) return true;
    return false;
}

// A number with no reseller code ("NC") is refused outright, and a missing status counts as 0, not
// master.
bool bolehKelolaTerminal(Context& ctx, const std::string& Number) {
    const std::string kode = KodeResellerDariHP(ctx, Number);
    if (kode == "NC") return false;
    if (ResellerTable(ctx.db).status(kode).value_or(0) == kStatusMaster) return true;
    return dalamDaftarPengelola(ctx, kode);
}

// A counter as typed: digits only, within the column's range.
bool jumlahSah(const std::string& text) {
    // A leading sign or blank fails the digit check, and "2147483648" fails the range check.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
           leadingNumber(text) <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

void StokTerminal(Context& ctx, const std::string& Number, const std::string& Text) {
    const std::vector<std::string> w = split(Text, " ");
    const std::string& last = w.back();
    auto balas = [&](const std::string& text) { KirimBalasan(ctx, Number, text, ctx.rt.NomorTerminal); };
    if (w.size() < 2) return;
    if (!bolehKelolaTerminal(ctx, Number)) {
        balas("Maaf Perintah Stok Terminal Tidak Di ijinkan " + WaktuSekarang(ctx));
        return;
    }
    ParsingTable parsing(ctx.db);
    const std::string lastLower = toLower(last);
    // The last word selects the form: "STOK 5" lists terminal 5, "STOK 5 P on" switches product P,
    // and "STOK 5 P 10" sets its counter. "STOK 5 P" ends silently because it has no fourth word.
    if (lastLower == "off" || lastLower == "on") {
        if (w.size() < 4) return;
        const std::string saklar = toLower(w[3]);
        // This is only reached with five or more words, such as "STOK 5 P x on", because with four
        // words the last word is w[3] itself.
        if (saklar != "on" && saklar != "off") {
            balas("Maaf Perintah " + w[3] + " Tidak Dikenal, Gunakan ON atau OFF " + WaktuSekarang(ctx));
            return;
        }
        parsing.setActive(w[2], w[1], saklar == "on" ? 1 : 0);
        balas(w[3] + " Produk :(" + w[2] + ") Terminal " + w[1] + " Telah Berhasil");
    } else if (last != w[1]) {
        if (w.size() < 4) return;
        if (!jumlahSah(w[3])) {
            balas("Maaf Jumlah Stok " + w[3] + " Tidak Benar " + WaktuSekarang(ctx));
            return;
        }
        parsing.setDecStok(w[2], w[1], leadingNumber(w[3]));
        balas("Update Stok Terminal " + w[1] + " Produk :(" + w[2] + ") Sejumlah " + w[3] + " Telah Berhasil");
    } else {
        std::string list;
        for (const auto& [kode, stok] : parsing.stokTerminal(w[1])) list += ">" + kode + " " + stok;
        balas("Terminal:" + w[1] + "=" + list);
    }
}

} // namespace qovrel
