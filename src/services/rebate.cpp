/*
 * Cashes a reseller's rebate into its deposit and stores its promotion text; both requests end in
 * a PIN that splitPin takes off. PencairanRebat checks the PIN first, then reads debt and rebate
 * balance with locks inside moveDeposits. When there is no debt, it hands the locked deposit and
 * the AfterCommit to AkumulasiBonus. AkumulasiBonus credits the deposit, closes the rebate account
 * through TutupRekeningRebat and records the transaction, all in that same transaction.
 */
#include "services/rebate.h"

#include "foundation/gateways/jurnal_piutang_table.h"
#include "foundation/gateways/rekening_table.h"
#include "foundation/gateways/reseller_log_table.h"
#include "foundation/text.h"
#include "rules/pin.h"
#include "rules/records.h"
#include "rules/reply.h"
#include "services/strict_reads.h"

#include <cctype>
#include <vector>

namespace qovrel {

namespace {

// The request's words without the last one, and the last one (the PIN).
std::pair<std::string, std::string> splitPin(const std::string& text) {
    // Example: "PROMO diskon 1234" gives ("PROMO diskon", "1234"); a single word gives that word
    // and an empty PIN.
    std::vector<std::string> words = split(text, " ");
    const std::string pin = words.size() > 1 ? words.back() : std::string();
    if (words.size() > 1) words.pop_back();
    std::string rest;
    for (std::size_t i = 0; i < words.size(); ++i) rest += (i ? " " : "") + words[i];
    return {rest, pin};
}

} // namespace

void PencairanRebat(Context& ctx, const std::string& NoHP, const std::string& KdRs, const std::string& Text) {
    // The PIN is checked before anything is locked; a failed check ends the request with no
    // writes.
    if (!PinReseller(ctx, KdRs, NoHP, splitPin(Text).second)) return;
    AfterCommit after;
    moveDeposits(ctx, {KdRs}, [&](LockedDeposits& locks) {
        after.clear();
        // Debt and rebate are read locked: a second cash-out waits and then finds the closed account.
        const std::int64_t debt = storedAmount(JurnalPiutangTable(ctx.db).latestSaldoForUpdate(KdRs));
        const std::int64_t bonus =
            storedAmount(RekeningTable(ctx.db).saldoTerakhirForUpdate(KdRs, RekeningTable::kRekeningRebat));
        // Any non-zero debt refuses the cash-out, and nothing is written.
        if (debt != 0) {
            after.reply(NoHP, "Maaf " + KdRs + " Masi ada tunggakan Saldo Rp." + formatAmount(debt) + " Bonus Rp." +
                                  formatAmount(bonus) + " belum bisa di cairkan " + WaktuSekarang(ctx));
            return false;
        }
        AkumulasiBonus(ctx, locks, NoHP, KdRs, bonus, after);
        return true;
    });
    after.run(ctx);
}

void AkumulasiBonus(Context& ctx, LockedDeposits& locks, const std::string& NoHP, const std::string& KdRs,
                    std::int64_t bonus, AfterCommit& after) {
    // A zero rebate only queues a reply; the deposit and the account stay as they are.
    if (bonus == 0) {
        after.reply(NoHP, "Maaf Tidak Ada Nominal Bonus Untuk Di cairkan.. " + WaktuSekarang(ctx));
        return;
    }
    // locks must already hold KdRs: the balance is taken without a has() check.
    const std::int64_t deposit = locks.balance(KdRs);
    const std::int64_t newDeposit = deposit + bonus;
    locks.set(KdRs, newDeposit);
    const std::string text = "Saldo Awal " + KdRs + " Rp." + formatAmount(deposit) +
                             " Bonus Telah Di Akumulasikan Sebesar Rp." + formatAmount(bonus) + " Saldo Akhir Rp." +
                             formatAmount(newDeposit);
    after.reply(NoHP, text);
    // Closing the account belongs to the same transaction: without it the rebate could be cashed again.
    TutupRekeningRebat(ctx, KdRs, bonus);
    SimpanTransaksi(ctx, "POST", "-", "-", KdRs, "-", deposit, newDeposit, bonus, 0, 0, 1, text);
    after.log(text, "error");
}

void TutupRekeningRebat(Context& ctx, const std::string& KdRs, std::int64_t bonus) {
    RekeningTable(ctx.db).insert(WaktuSekarang(ctx), RekeningTable::kRekeningRebat, bonus, 0, 0, KdRs,
                                 "Transaksi Pencairan Rebat Kelompok Harga - " + KdRs + " Via Request");
}

void FiturPromo(Context& ctx, const std::string& NoHP, const std::string& KdRs, const std::string& Text,
                const std::string& Keyword) {
    // The PIN closes the request; it is tested here and never becomes part of the stored text.
    const auto [text, pin] = splitPin(Text);
    if (!PinReseller(ctx, KdRs, NoHP, pin)) return;
    const std::string tmpl = configText(ctx, "JawabanFiturPromoPribadi");
    ResellerLogTable log(ctx.db);
    const std::string fee = log.biaya(KdRs).value_or(std::string());
    // Every occurrence of the keyword followed by a blank is removed, not only the leading one.
    const std::string promo = replaceAll(text, Keyword + " ", "");
    // The test looks for the three letters in any case anywhere in the text, so they also switch
    // the promotion off when they are part of a longer word.
    if (toUpper(text).find("OFF") != std::string::npos) {
        log.setPesanPromo(KdRs, promo);
        KirimBalasan(ctx, NoHP, "Iklan Telah Berhasil di nonaktifkan " + WaktuSekarang(ctx), ctx.rt.NomorTerminal);
        return;
    }
    // An active promotion is stored title-cased with ", S/N:<sn>" appended; a switched-off one is
    // stored as typed.
    log.setPesanPromo(KdRs, HurufJudul(promo) + ", S/N:<sn>");
    KirimBalasan(ctx, NoHP, fillTemplate(tmpl, {{"<biaya>", fee}, {"<datetime>", WaktuSekarang(ctx)}}),
                 ctx.rt.NomorTerminal);
}

std::string HurufJudul(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool first = true;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Only a blank starts a word: "halo DUNIA-kita" becomes "Halo Dunia-kita".
        out += static_cast<char>(first ? std::toupper(u) : std::tolower(u));
        first = c == ' ';
    }
    return out;
}

} // namespace qovrel
