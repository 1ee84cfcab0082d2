/*
 * Builds a reseller's balance answer from its reseller row, today's sums in the transaction
 * ledger, the reseller log and the rebate account. It fills the Pesan6 template of opcode.ini with
 * these values and queues the result as a reply through this terminal. CekSaldoReseller is the
 * entry for requests: it first walks the upline chain with isOwnOrDownline and answers a foreign
 * code exactly like an unknown one. The usage sums throw on database errors and so end in the
 * failure answer, while the transaction count, hit counter and rebate fall back to 0.
 */
#include "services/balance.h"

#include "foundation/gateways/rekening_table.h"
#include "foundation/gateways/reseller_log_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/gateways/transaksi_table.h"
#include "foundation/text.h"
#include "rules/credit_limit.h"
#include "rules/day_range.h"
#include "rules/deposit.h"
#include "rules/money.h"
#include "rules/reply.h"

#include <optional>
#include <string_view>

namespace qovrel {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kFormatSalah = "Format cek Saldo Salah, Hub Customer Service kami";

// Used both for a missing reseller row and for a code the sender may not see, so the two cases
// cannot be told apart.
std::string tidakDitemukan(const std::string& kode) { return "Cek Saldo Dengan Kode: [" + kode + "] Tidak Ditemukan"; }

// A missing or empty value (no row, an empty sum) counts as 0; anything else must be a number.
std::int64_t amountOf(const std::optional<std::string>& value, std::string_view what) {
    // Example: no row, or a sum of "  ", gives 0 without parsing, while "15000" is handed to
    // wholeAmount with `what` as the name of the value.
    return value && !trimView(*value).empty() ? wholeAmount(*value, what) : 0;
}

// "" for 0, else the label and the amount in "#,#".
std::string labelled(const char* label, std::int64_t amount) {
    // Example: labelled("Hutang Rp.", 0) is empty, so its template line is left blank and later
    // dropped; any other amount follows the label directly, with no space.
    return amount == 0 ? std::string() : label + formatAmount(amount);
}

// Keeps the lines that hold more than blanks, each followed by a line break.
std::string dropEmptyLines(const std::string& text) {
    std::string out;
    // The template's <cr> markers become CRLF, so splitting on CRLF yields the template lines.
    // Lines emptied by a zero labelled value are removed, and the last kept line also ends in
    // CRLF.
    for (const std::string& line : split(text, kCrLf))
        if (!trimView(line).empty()) out += line + kCrLf;
    return out;
}

// The failure answer: the customer-service text to the asker and one console line.
void gagal(Context& ctx, const std::string& Number, const std::string& error) {
    // A throw while sending the failure answer is caught here, so gagal itself does not pass a
    // std::exception on.
    try {
        ctx.console.SendBox(ctx.rt.TerminalName, "CekDeposit " + error);
        KirimBalasan(ctx, Number, kFormatSalah, ctx.rt.NomorTerminal);
    } catch (const std::exception& e) {
        // Not even the failure answer could be queued: the log keeps it.
        ctx.log("CekDeposit " + Number + " " + error + " / " + e.what());
    }
}

} // namespace

void CekSaldo(Context& ctx, const std::string& Number, const std::string& KdReseller) {
    try {
        const std::string& K = KdReseller;
        // Every part is read before the existence check, so a throw from any of these calls ends
        // in gagal, even for an unknown code.
        const std::string nama = NamaReseller(ctx, K);
        const std::int64_t hutang = JurnalKredit(ctx, K);
        const std::int64_t menunggu = AmbilTrxTunggu(ctx, K);
        const std::int64_t pemakaian = PemakaianSaldo(ctx, K);
        const std::int64_t trx = JumlahTrxHariIni(ctx, K);
        const std::int64_t hit = JumlahHit(ctx, K);

        // A name of "NC" is treated as a code without a reseller row.
        if (nama == "NC") {
            KirimBalasan(ctx, Number, tidakDitemukan(K), ctx.rt.NomorTerminal);
            return;
        }
        const std::int64_t deposit = amountOf(ResellerTable(ctx.db).deposit(K), "deposit");
        const std::string rebat = labelled("Rebat Rp.", SaldoRebat(ctx, K));

        // Filled in this order, as the operators' templates expect.
        const std::string text =
            fillTemplate(ctx.util.ReadINI("opcode.ini", "Pesan", "Pesan6"),
                         {{"<kodereseller>", K},
                          {"<namareseller>", nama},
                          {"<deposit>", formatAmount(deposit)},
                          {"<hutang>", labelled("Hutang Rp.", hutang)},
                          {"<pemakaiansaldo>", formatAmount(pemakaian)},
                          {"<bonus>", rebat},
                          {"<bonus2>", rebat},
                          {"<datetime>", ctx.now()},
                          {"<menunggu>", labelled("Pending Rp.", menunggu)},
                          {"<hit>", formatAmount(hit)},
                          {"<trx>", "Jmlh Trx [" + std::to_string(trx) + "]"},
                          {"<cr>", kCrLf}});
        KirimBalasan(ctx, Number, dropEmptyLines(text), ctx.rt.NomorTerminal);
    } catch (const std::exception& e) {
        gagal(ctx, Number, e.what());
    }
}

void CekSaldoReseller(Context& ctx, const std::string& Number, const std::string& member,
                      const std::string& KdReseller) {
    bool allowed = false;
    try {
        // A database failure during the chain walk gets the failure answer, not a not-found one.
        allowed = isOwnOrDownline(ctx, member, KdReseller);
    } catch (const std::exception& e) {
        gagal(ctx, Number, e.what());
        return;
    }
    if (allowed) {
        CekSaldo(ctx, Number, KdReseller);
        return;
    }
    try {
        KirimBalasan(ctx, Number, tidakDitemukan(KdReseller), ctx.rt.NomorTerminal);
    } catch (const std::exception& e) {
        gagal(ctx, Number, e.what());
    }
}

// Walks up from kode one upline per step. Example: C's upline is B and B's upline is A; for member
// A, step 0 finds B and moves on, and step 1 finds A and returns true. A chain with a loop, or one
// deeper than kMaxUplineLevels, returns false.
bool isOwnOrDownline(Context& ctx, const std::string& member, const std::string& kode) {
    // Codes compare as the database compares them (without regard to letter case).
    if (equalsNoCase(kode, member)) return true;
    ResellerTable table(ctx.db);
    std::string current = kode;
    for (int level = 0; level < kMaxUplineLevels; ++level) {
        const std::optional<std::string> up = table.upline(current);
        // The top of a chain names itself or nobody.
        if (!up || trimView(*up).empty() || equalsNoCase(*up, current)) return false;
        if (equalsNoCase(*up, member)) return true;
        current = *up;
    }
    return false;
}

std::int64_t PemakaianBayarTagihan(Context& ctx, const std::string& KdReseller) {
    const RentangHari hari = SetRentangHariIni(ctx);
    return amountOf(TransaksiTable(ctx.db).sumBayarTagihan(KdReseller, hari.DayStart, hari.DayEnd),
                    "pemakaian bayar tagihan");
}

std::int64_t PemakaianTransferDeposit(Context& ctx, const std::string& KdReseller) {
    const RentangHari hari = SetRentangHariIni(ctx);
    return amountOf(TransaksiTable(ctx.db).sumTransferKeluar(KdReseller, hari.DayStart, hari.DayEnd),
                    "pemakaian transfer deposit");
}

// Adds product purchases to the transfer and bill-payment sums. Each of the three calls computes
// today's range itself, and a throw from any of them propagates.
std::int64_t PemakaianSaldo(Context& ctx, const std::string& KdReseller) {
    const RentangHari hari = SetRentangHariIni(ctx);
    const std::int64_t produk =
        amountOf(TransaksiTable(ctx.db).sumProdukBerhasil(KdReseller, hari.DayStart, hari.DayEnd), "pemakaian saldo");
    return produk + PemakaianTransferDeposit(ctx, KdReseller) + PemakaianBayarTagihan(ctx, KdReseller);
}

std::int64_t JumlahTrxHariIni(Context& ctx, const std::string& KdReseller) {
    try {
        const RentangHari hari = SetRentangHariIni(ctx);
        return TransaksiTable(ctx.db).jumlahProdukBerhasil(KdReseller, hari.DayStart, hari.DayEnd);
    } catch (const std::exception&) {
        return 0;
    }
}

std::int64_t JumlahHit(Context& ctx, const std::string& KdReseller) {
    try {
        return amountOf(ResellerLogTable(ctx.db).hit(KdReseller), "hit");
    } catch (const std::exception&) {
        return 0;
    }
}

std::int64_t SaldoRebat(Context& ctx, const std::string& KdReseller) {
    try {
        return amountOf(RekeningTable(ctx.db).saldoTerakhir(KdReseller, RekeningTable::kRekeningRebat), "saldo rebat");
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace qovrel
