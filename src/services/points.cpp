/*
 * Handles two requests on a reseller's point counter: cashing points into its deposit, and giving
 * points to another reseller. SistemPoin runs inside moveDeposits with the reseller's deposit
 * locked. JualPoin runs inside runTransaction with both point counters locked. Each reads the
 * counter with a lock before deciding, so concurrent requests see each other's result. Replies are
 * queued on an AfterCommit and sent by after.run only once the transaction call has returned.
 */
#include "services/points.h"

#include "foundation/db/database_error.h"
#include "foundation/gateways/configuration_table.h"
#include "foundation/gateways/hp_reseller_table.h"
#include "foundation/gateways/reseller_log_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/text.h"
#include "rules/money.h"
#include "rules/records.h"
#include "rules/reply.h"
#include "services/after_commit.h"
#include "services/strict_reads.h"

#include <algorithm>

namespace qovrel {

namespace {

// Smallest gift JualPoin accepts: giving 99 points is refused, giving 100 goes through.
constexpr std::int64_t kMinimalTransfer = 100;

std::string n(std::int64_t v) { return std::to_string(v); }

// A point setting: 0 without its row, `fallback` when its value is no whole number.
std::int64_t pointSetting(Context& ctx, const std::string& kode, std::int64_t fallback) {
    // The lookup sits outside the try, so a database failure propagates; only exceptions from
    // amount32 turn into the fallback.
    const auto value = ConfigurationTable(ctx.db).parsingLevel(kode, 10);
    if (!value) return 0;
    try {
        return amount32(*value, kode);
    } catch (const std::exception&) {
        return fallback;
    }
}


} // namespace

// Without its row the threshold is 0, so the threshold check passes any counter and only the later
// cash <= 0 check stops an empty one.
std::int64_t LevelPoinYangBisaCair(Context& ctx) { return pointSetting(ctx, "LevelPoinYangBisaCair", 1000000); }

std::int64_t NilaiPerPoin(Context& ctx) { return pointSetting(ctx, "NilaiPerPoin", 1); }

void SistemPoin(Context& ctx, const std::string& NoHP, const std::string& KdRs, const std::string& Jumlah) {
    AfterCommit after;
    moveDeposits(ctx, {KdRs}, [&](LockedDeposits& locks) {
        // Queued replies are dropped at the start of each run of the body, so a body that runs
        // again does not send its messages twice.
        after.clear();
        const std::string now = WaktuSekarang(ctx);
        ResellerLogTable log(ctx.db);
        const std::int64_t deposit = locks.has(KdRs) ? locks.balance(KdRs) : 0;
        // The counter is locked: a second cash-out waits and then finds what this one left.
        const std::int64_t points = storedAmount(log.hitForUpdate(KdRs));
        const std::int64_t threshold = LevelPoinYangBisaCair(ctx);
        const std::string saldo = "Saldo ANDA Rp." + n(deposit);
        auto refuse = [&](const std::string& text) {
            after.reply(NoHP, text);
            return false;
        };
        if (points < threshold)
            return refuse("Total POIN anda:(" + n(points) + ") Pencairan GAGAL, Target Cair POIN diatas:(" +
                          n(threshold) + "POIN), Terimakasih... " + saldo);
        // Jumlah "NC" takes the whole counter; any other text is read as an amount, which may not
        // exceed the counter.
        const bool all = Jumlah == "NC";
        std::int64_t cash = points;
        if (!all) {
            cash = leadingAmount(Jumlah);
            if (cash > points)
                return refuse("Total POIN anda cuma:(" + n(points) + ") Tidak bisa mencairkan Poin Sebesar:(" + Jumlah +
                              "), Terimakasih... " + saldo);
        }
        // Catches an amount of zero or below, and "NC" on an empty counter when the threshold is
        // 0.
        if (cash <= 0) return refuse("Tidak ada POIN yang bisa di cairkan, Terimakasih... " + saldo);

        const std::int64_t value = NilaiPerPoin(ctx);
        // Checked against the 32-bit range before any write: 3,000,000 points at 1000 each is
        // 3,000,000,000, which does not fit, so toInt32 throws and nothing changes.
        const std::int32_t amount = toInt32(value * cash, "nilai poin");
        const std::int64_t newDeposit = deposit + amount;
        locks.set(KdRs, newDeposit);
        const std::string rincian =
            "Total POIN:" + n(cash) + " x " + n(value) + "(Nilai Poin) = Rp." + formatAmount(amount);
        SimpanTransaksi(ctx, "POIN", "-", "-", KdRs, "-", deposit, newDeposit, amount, 0, 0, 1,
                        "TUKAR POIN Via Request Reseller di " + ctx.rt.TerminalName + ", " + rincian);
        // Example: 1500 points, Jumlah "500", value 1: the deposit rises by 500 and the counter is
        // set to 1000; with "NC" it is reset instead.
        if (all) log.resetHit(KdRs);
        else log.setHit(KdRs, points - cash);
        after.reply(NoHP, fillTemplate(configText(ctx, "BalasanSistemPoin"), {{"<datetime>", now},
                                                                               {"<poin>", n(cash)},
                                                                               {"<sisapoin>", n(points - cash)},
                                                                               {"<tujuan>", KdRs},
                                                                               {"<jumlah>", formatAmount(amount)},
                                                                               {"<rincian>", rincian},
                                                                               {"<depositawal>", formatAmount(deposit)},
                                                                               {"<deposit>", formatAmount(newDeposit)}}));
        return true;
    });
    // Runs only after moveDeposits has returned, so the reply goes out for the committed result;
    // if moveDeposits throws, it is never reached.
    after.run(ctx);
}

void JualPoin(Context& ctx, const std::string& NoHP, const std::string& KdRs, const std::string& Tujuan,
              const std::string& Jumlah) {
    // The identity is normalised before the lookup: "+62812" becomes "0812". An unknown identity
    // is answered at once, before any transaction.
    const auto target = HpResellerTable(ctx.db).kodeReseller(replaceAll(Tujuan, "+62", "0"));
    if (!target) {
        KirimBalasan(ctx, NoHP, "Nomer Tujuan " + Tujuan + " Salah coba diteliti lagi " + WaktuSekarang(ctx),
                     ctx.rt.NomorTerminal);
        return;
    }
    AfterCommit after;
    runTransaction(ctx, "poin " + KdRs + " ke " + *target + " " + Jumlah, [&] {
        after.clear();
        const std::string now = WaktuSekarang(ctx);
        ResellerLogTable log(ctx.db);
        // Read without a lock: the deposit only appears in the texts and in the transaction row,
        // where before and after are the same.
        const std::int64_t deposit = storedAmount(ResellerTable(ctx.db).deposit(KdRs));
        // Both counters locked in code order: gifts both ways wait for each other, never deadlock.
        std::int64_t points = 0;
        for (const std::string& kode : {std::min(KdRs, *target), std::max(KdRs, *target)}) {
            const std::int64_t hit = storedAmount(log.hitForUpdate(kode));
            if (kode == KdRs) points = hit;
        }
        const std::string saldo = "Saldo ANDA Rp." + n(deposit);
        auto refuse = [&](const std::string& text) {
            after.reply(NoHP, text);
            return false;
        };
        const bool all = Jumlah == "NC";
        std::int64_t give = points;
        if (!all) {
            give = leadingAmount(Jumlah);
            if (give > points)
                return refuse("Total POIN anda cuma:(" + n(points) + ") Tidak bisa Transfer Poin Sebesar:(" + Jumlah +
                              "), Terimakasih... " + saldo);
        }
        const std::int64_t rest = points - give;
        // With "NC" the whole counter is the gift, so a sender holding fewer than 100 points
        // cannot give them all.
        if (give < kMinimalTransfer)
            return refuse("Total Poin Anda:[" + n(give) + "], TRANSFER POIN GAGAL (Minimal Transfer 100 POIN), "
                          "Terimakasih... " + saldo);
        // A gift to oneself is refused only after the counters are locked and the amount checks
        // have passed.
        if (*target == KdRs)
            return refuse("Transfer POIN:[" + n(give) + "] DITOLAK!, Jeruk Minum Jeruk DETECTION... " + saldo);

        if (all) log.resetHit(KdRs);
        else log.setHit(KdRs, rest);
        // A target without a counter row gets one instead of losing the points.
        log.tambahHit(*target, give);
        // Reread after the credit: a target that had 50 and receives 200 reads 250, so the message
        // shows 50 as its starting count.
        const std::int64_t targetPoints = storedAmount(log.hitForUpdate(*target));
        after.reply(NoHP, fillTemplate(configText(ctx, "BalasanJualPoin"), {{"<datetime>", now},
                                                                             {"<poin>", n(give)},
                                                                             {"<sisapoin>", n(rest)},
                                                                             {"<tujuan>", *target},
                                                                             {"<deposit>", formatAmount(deposit)}}));
        after.reply(Tujuan, "BERHASIL!! Transfer POIN dari:[" + KdRs + "] Sebesar[" + n(give) + "], POIN Awal Anda:[" +
                                n(targetPoints - give) + "], POIN Anda Sekarang:[" + n(targetPoints) + "] " + now);
        // Before and after deposit are the same and the amount is 0: a gift moves only points.
        SimpanTransaksi(ctx, "JUALPOIN", "-", "-", KdRs, "-", deposit, deposit, 0, 0, 0, 1,
                        "REQUEST TRANSFER " + n(give) + " POIN dari [" + KdRs + "@p:(" + n(rest) + ")] to [" + *target +
                            "@p:(" + n(targetPoints) + ")] di " + ctx.rt.TerminalName);
        return true;
    });
    after.run(ctx);
}

} // namespace qovrel
