/*
 * Handles a price-setting message from a reseller. SetHarga reads the sender's level and group and
 * checks the word count and the PIN. With four or five words it tries the second word first as one
 * of the sender's downlines (SetRebatAgen), then as a product (SetHargaProduk). With three words,
 * or when the target is neither, it hands the message to HargaKelompok, which reprices every row
 * of the group. Every answer goes through one Balas closure. Price writes are computed inside
 * runTransaction from rows read for update. Biaya is called with kFee once a target was found or a
 * group change committed.
 */
#include "rules/group_prices.h"

#include "foundation/db/value.h"
#include "foundation/gateways/harga_agen_table.h"
#include "foundation/gateways/kelompok_table.h"
#include "foundation/gateways/produk_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/text.h"
#include "rules/deposit.h"
#include "rules/money.h"
#include "rules/pin.h"
#include "rules/reply.h"

#include <functional>
#include <utility>
#include <optional>
#include <vector>

namespace qovrel {

namespace {

// Upper bound of a downline rebate. Together with the `rebat <= 0` test, the accepted values are 1
// to 3000.
constexpr std::int64_t kRebatAgenMaks = 3000;
// Bound for a product rebate and for each of the three group rebates: 0 to 300 inclusive are
// accepted.
constexpr std::int64_t kRebatProdukMaks = 300;
// Configuration code handed to Biaya after a handled change.
constexpr const char* kFee = "JawabanUpdateHargaKelompok";

using Balas = std::function<void(const std::string&)>;

// Used only in HargaKelompok's refusal reply. Level 1 is "Master", 2 is "Dealer", and any other
// value, including 0, is "Agen".
std::string namaLevel(std::int64_t level) {
    if (level == 1) return "Master";
    if (level == 2) return "Dealer";
    return "Agen";
}

// A typed value; text that is not a whole number counts as 0, as a blank field would.
std::int64_t nilaiOf(const std::string& text) { return isWholeNumber(text) ? leadingNumber(trim(text)) : 0; }

// A stored price or rebate; an empty (NULL) one counts as 0.
std::int64_t storedOf(const std::string& text, const char* what) {
    // A non-blank value goes through wholeAmount, which throws on text that is not a number and
    // rounds decimals half to even, e.g. "1500.5" gives 1500.
    return trimView(text).empty() ? 0 : wholeAmount(text, what);
}

// The request with its last word (the PIN) hidden, for the log.
std::string tanpaPin(const std::vector<std::string>& items) {
    std::string out;
    // Every word is kept except the last, which becomes "***". For example, {"HRG","5","1234"}
    // gives "HRG 5 ***". An empty vector gives "".
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? " " : "") + (i + 1 == items.size() ? "***" : items[i]);
    return out;
}

// "level#group" of the reseller; "NC" when it has no row.
std::string DataLevelKelompok(Context& ctx, const std::string& kode) {
    const auto row = ResellerTable(ctx.db).record(kode);
    // SetHarga splits this on "#". "NC" yields a single item, so its group is left empty.
    if (!row) return "NC";
    // The level comes first so that SetHarga can read it with leadingNumber of the first "#" part.
    return row->text("level") + "#" + row->text("kode_kelompok");
}

std::vector<std::int64_t> DaftarIdKelompok(Context& ctx, const std::string& kelompok) {
    // The row ids of the group; HargaKelompok reprices exactly these.
    return KelompokTable(ctx.db).ids(kelompok);
}

// True when the downline exists, whatever the outcome (its answer is then sent).
bool SetRebatAgen(Context& ctx, const std::string& pengirim, const std::string& downline, const std::string& value,
                  const std::string& kelompok, const Balas& balas) {
    const auto row = ResellerTable(ctx.db).record(downline);
    // False lets SetHarga try the same word as a product code instead.
    if (!row) return false;
    const std::string bukanAnggota =
        "Update Harga Untuk (" + downline + ") Tidak bisa di lakukan sebab bukan Anggota anda ";
    // The upline match ignores case. A reseller that is not the sender's downline gets the
    // bukanAnggota reply, and true is still returned.
    if (!equalsNoCase(row->text("kode_upline"), pengirim)) {
        balas(bukanAnggota);
        return true;
    }
    // Checked in this order: self-target, rebate too small, too large, other group. Only the first
    // failing check is answered.
    const std::string gagal = "Update Rebat(" + value + ") Untuk (" + downline + ") Tidak Berhasil ";
    const std::int64_t rebat = nilaiOf(value);
    if (equalsNoCase(downline, pengirim)) {
        balas(gagal + "(Jeruk minum jeruk Detected) ");
    } else if (rebat <= 0) {
        balas(gagal + "(Mungkin value Salah/terlalu kecil) ");
    } else if (rebat > kRebatAgenMaks) {
        balas(gagal + "(Mungkin value Salah/terlalu besar) ");
    } else if (!equalsNoCase(row->text("kode_kelompok"), kelompok)) {
        balas(bukanAnggota);
    } else {
        HargaAgenTable agen(ctx.db);
        // An existing rebate row for the group and downline is updated. Otherwise a new one is
        // inserted, recording the sender as upline.
        if (agen.exists(kelompok, downline)) {
            agen.setRebat(kelompok, downline, rebat);
            balas("Update Rebat(" + value + ") Untuk (" + downline + ") Berhasil ");
        } else {
            agen.insert(kelompok, downline, pengirim, rebat);
            balas("Setting Rebat(" + value + ") Baru Untuk (" + downline + ") Berhasil ");
        }
    }
    return true;
}

// True when the product exists, whatever the outcome (its answer is then sent).
bool SetHargaProduk(Context& ctx, std::int64_t level, const std::string& produk, const std::string& value,
                    const std::string& kelompok, const Balas& balas) {
    // A code without a sale price is not a product. False sends SetHarga on to the group change.
    if (!ProdukTable(ctx.db).hargaJual(produk)) return false;
    const std::int64_t rebat = nilaiOf(value);
    // isWholeNumber is needed because nilaiOf turns non-numbers into 0, which would otherwise pass
    // the range test.
    if (!isWholeNumber(value) || rebat < 0 || rebat > kRebatProdukMaks) {
        balas("Maaf Setting Harga Produk Tidak di ijinkan Silahkan Hubungi CS kami ");
        return true;
    }
    // Only masters (1) and dealers (2) may set a per-product rebate.
    if (level != 1 && level != 2) {
        balas("Maaf Set Harga Perproduk tidak bisa di lakukan ");
        return true;
    }
    // The new price comes from the row as locked: two uplines changing it at once do not undo each other.
    std::int64_t hargaBaru = 0;
    runTransaction(ctx, "SetHarga produk " + produk, [&] {
        KelompokTable tabel(ctx.db);
        // A missing row is read as a default-constructed Harga rather than skipping the write.
        const KelompokTable::Harga row = tabel.hargaForUpdate(kelompok, produk).value_or(KelompokTable::Harga{});
        if (level == 1) {
            // The old master rebate is taken out and the new one added. For example, harga_dealer
            // 10000, rebat_master 100 and a new rebate of 150 give 10050.
            hargaBaru = storedOf(row.harga_dealer, "harga_dealer") - storedOf(row.rebat_master, "rebat_master") + rebat;
            tabel.setHargaDealer(kelompok, produk, toInt32(hargaBaru, "harga_dealer"), rebat);
        } else {
            // The same rule on the agent price: harga 9000, rebat 50 and a new rebate of 80 give
            // 9030.
            hargaBaru = storedOf(row.harga, "harga") - storedOf(row.rebat, "rebat") + rebat;
            tabel.setHargaAgen(kelompok, produk, toInt32(hargaBaru, "harga"), rebat);
        }
        return true;
    });
    // The reply is sent after runTransaction returns, because the body may run more than once.
    balas("Update Harga Sebesar Rp." + value + " untuk produk " + produk + " Berhasil " +
          "Harga Produk Downline menjadi Rp." + std::to_string(hargaBaru) + " ");
    return true;
}

// The three rebates of every row of the group. Every row is checked before any is written, in
// one transaction: a group is never left half repriced.
void HargaKelompok(Context& ctx, const std::string& KdRs, const std::vector<std::string>& items, std::int64_t level,
                   const std::vector<std::int64_t>& ids, int Terminal, const Balas& balas) {
    // SetHarga allows three to five words, so this holds one to three values: the words between
    // the keyword and the PIN.
    const std::vector<std::string> values(items.begin() + 1, items.end() - 1);
    for (const std::string& v : values) {
        // A value that is not a number would be written as 0.
        if (AdaHuruf(v) || !isWholeNumber(v)) {
            balas("Maaf Setting Value " + v + " GAGAL Silahkan Hubungi CS kami ");
            ctx.logTo("Terminal #" + std::to_string(Terminal), "SetHarga Kelompok Tidak Berhasil => " + tanpaPin(items));
            return;
        }
    }
    // Values are validated before the level, so a non-master with a bad value gets the value
    // refusal.
    if (level != 1) {
        balas(namaLevel(level) + " Tidak Bisa Merubah Harga Coba Hubungi Upline Anda ");
        return;
    }
    const std::int64_t a = leadingNumber(values[0]);
    // b and c are nullopt when not typed. Each row then keeps its own stored rebat_dealer or
    // rebat.
    const std::optional<std::int64_t> b0 =
        values.size() > 1 ? std::optional<std::int64_t>(leadingNumber(values[1])) : std::nullopt;
    const std::optional<std::int64_t> c0 =
        values.size() > 2 ? std::optional<std::int64_t>(leadingNumber(values[2])) : std::nullopt;
    auto diLuar = [](std::int64_t v) { return v < 0 || v > kRebatProdukMaks; };

    std::int64_t b = 0, c = 0;
    bool terlaluTinggi = false;
    // Checked in full before anything is written, so that it also holds inside a caller's transaction.
    runTransaction(ctx, "SetHarga kelompok " + KdRs, [&] {
        // Reset at the start of every run, since a retried run must not see the previous run's
        // values.
        b = b0.value_or(0);
        c = c0.value_or(0);
        terlaluTinggi = false;
        KelompokTable tabel(ctx.db);
        std::vector<std::pair<std::int64_t, KelompokTable::HargaBaru>> baru;
        for (std::int64_t id : ids) {
            const auto row = tabel.hargaForUpdate(id);
            // An id whose row no longer exists is skipped.
            if (!row) continue;
            // After the loop, b and c hold the last processed row's values; those are what the
            // success reply reports.
            b = b0 ? *b0 : storedOf(row->rebat_dealer, "rebat_dealer");
            c = c0 ? *c0 : storedOf(row->rebat, "rebat");
            // One out-of-range value on any row makes the body return false. runTransaction then
            // rolls back, so no row of the group is written.
            if (diLuar(a) || diLuar(b) || diLuar(c)) {
                terlaluTinggi = true;
                return false;
            }
            KelompokTable::HargaBaru h;
            h.harga_master = storedOf(row->harga_master, "harga_master");
            h.harga_dealer = toInt32(storedOf(row->harga_dealer, "harga_dealer") -
                                         storedOf(row->rebat_master, "rebat_master") + a,
                                     "harga_dealer");
            // Both old rebates come out and both new ones go in. For example, harga 11000, rebat
            // 50, rebat_dealer 100, b=120 and c=60 give 11030.
            h.harga = toInt32(storedOf(row->harga, "harga") - storedOf(row->rebat, "rebat") -
                                  storedOf(row->rebat_dealer, "rebat_dealer") + b + c,
                              "harga");
            h.rebat = c;
            h.rebat_master = a;
            h.rebat_dealer = b;
            baru.emplace_back(id, h);
        }
        // Writes start only after every row has passed the range check.
        for (const auto& [id, h] : baru) tabel.setHarga(id, h);
        return true;
    });
    if (terlaluTinggi) {
        balas("Maaf Setting Harga Terlalu Tinggi Silahkan Hubungi CS kami ");
        return;
    }
    balas("Update Harga Berhasil Dengan Rincian [Delaer to Master Rp." + std::to_string(a) + "], [Agen to Master Rp." +
          std::to_string(b) + "], [Agen to Dealer Rp." + std::to_string(c) + "] ");
    // Reached only after the whole-group change was written.
    Biaya(ctx, KdRs, kFee);
}

} // namespace

bool AdaHuruf(const std::string& text) {
    // Only the letters a to z count after lowering. Digits, punctuation and other characters do
    // not.
    return toLower(text).find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;
}

void SetHarga(Context& ctx, const std::string& KdRs, const std::string& NoHP, const std::string& Text, int Terminal) {
    // Each reply gets the current time appended and goes to NoHP through terminal `Terminal`.
    const Balas balas = [&](const std::string& text) { KirimBalasan(ctx, NoHP, text + WaktuSekarang(ctx), Terminal); };
    const std::vector<std::string> data = split(DataLevelKelompok(ctx, KdRs), "#");
    const std::int64_t level = leadingNumber(data[0]);
    // Empty when the sender has no reseller row, which gives an empty id list below.
    const std::string kelompok = data.size() > 1 ? data[1] : std::string();
    const std::vector<std::int64_t> ids = DaftarIdKelompok(ctx, kelompok);
    const std::vector<std::string> items = split(Text, " ");
    // Expects the keyword, one to three values and the PIN.
    if (items.size() < 3 || items.size() > 5) {
        balas("Format Belum Benar ");
        return;
    }
    // A PIN check that fails ends the request here; nothing further is answered in this function.
    if (!PinReseller(ctx, KdRs, NoHP, items.back())) return;
    // A target needs a value after it: with three items the third is the PIN, never a value.
    if (items.size() > 3 && (SetRebatAgen(ctx, KdRs, items[1], items[2], kelompok, balas) ||
                             SetHargaProduk(ctx, level, items[1], items[2], kelompok, balas))) {
        Biaya(ctx, KdRs, kFee);
        return;
    }
    // With four or five words and an unknown target, the target word itself is read as the first
    // group value.
    HargaKelompok(ctx, KdRs, items, level, ids, Terminal, balas);
}

} // namespace qovrel
