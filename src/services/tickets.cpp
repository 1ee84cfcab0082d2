/*
 * Deposit ticket ordering and the answer to a failed confirmation. An order is refused outside
 * hours or below the configured minimum. Otherwise one transaction lists the reseller's open
 * tickets, inserts the new row and sets its amount, queuing its replies in an AfterCommit that is
 * run only after the transaction returns.
 */
#include "services/tickets.h"

#include "foundation/gateways/tiket_deposit_table.h"
#include "foundation/text.h"
#include "rules/money.h"
#include "rules/reply.h"
#include "services/after_commit.h"
#include "services/strict_reads.h"

namespace qovrel {

namespace {

// The hour is read from characters 11 and 12 of the time text: hour 20 is still open, and hours 21
// to 23 are closed.
constexpr int kClosingHour = 21;


// Ordering is open while a minute boundary lies between now and 21:00:00 of today.
bool open(const std::string& now) { return leadingAmount(now.substr(11, 2)) < kClosingHour; }

} // namespace

void PesanTiketDeposit(Context& ctx, const std::string& KdRs, const std::string& NoHP, std::int32_t Jumlah) {
    const std::string now = WaktuSekarang(ctx);
    if (!open(now)) {
        KirimBalasan(ctx, NoHP,
                     "Maaf Sistem TIKET Close Pukul 21.00, Untuk ambil tiket Lagi Open Jam 01.00 Terimakasih... " + now,
                     ctx.rt.NomorTerminal);
        return;
    }
    const std::int64_t minimum = leadingAmount(configText(ctx, "LimitDepositDealer"));
    TiketDepositTable tiket(ctx.db);
    // An empty ticket table is prepared by mulaiDariSebelas before the minimum is tested, so an
    // order refused below still causes it.
    if (tiket.kosong()) tiket.mulaiDariSebelas();
    if (Jumlah < minimum) {
        KirimBalasan(ctx, NoHP,
                     "Pemesanan Tiket Rp." + std::to_string(Jumlah) + " Gagal, Limit Deposit Tiket Rp." +
                         std::to_string(minimum) + ", " + now,
                     ctx.rt.NomorTerminal);
        return;
    }
    AfterCommit after;
    runTransaction(ctx, "tiket " + KdRs + " Rp." + std::to_string(Jumlah), [&] {
        // Emptied first, so replies queued by an earlier run of the body are not sent twice.
        after.clear();
        std::string list;
        for (const std::string& amount : tiket.tiketTerbuka(KdRs)) list += ", Rp." + amount;
        if (!list.empty())
            after.reply(NoHP, fillTemplate(configText(ctx, "JawabanTransaksiUlangTIKET"),
                                           {{"<produk>", list.substr(1)}, {"<tujuan>", KdRs}, {"<datetime>", now}}));
        // The amount is made from the id the row really received: two orders at the same moment
        // never share an amount.
        const std::int64_t id = tiket.insert(now, NoHP, KdRs, Jumlah);
        // For example, id 57 with Jumlah 100000 gives a ticket of 100057, which is written back to
        // the same row.
        const std::int32_t amount = toInt32(id + Jumlah, "tiket");
        tiket.setTiket(id, amount);
        after.reply(NoHP, fillTemplate(configText(ctx, "JawabanPemesananTiketDeposit"),
                                       {{"<jumlah>", std::to_string(amount)}, {"<datetime>", now}}));
        return true;
    });
    after.run(ctx);
}

// The reseller code and the item are ignored; only the amount and the current time fill the
// template.
void KonfirmasiTiketGagal(Context& ctx, const std::string&, const std::string& NoHP, const std::string&,
                          std::int32_t Jumlah) {
    KirimBalasan(ctx, NoHP,
                 fillTemplate(configText(ctx, "JawabanKonfirmasiTiketGagal"),
                              {{"<jumlah>", std::to_string(Jumlah)}, {"<datetime>", WaktuSekarang(ctx)}}),
                 ctx.rt.NomorTerminal);
}

} // namespace qovrel
