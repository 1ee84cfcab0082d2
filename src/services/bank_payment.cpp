/*
 * Handles the bank channel's confirmation and cancellation of a reseller's waiting payment, found
 * as today's ledger row keyed "bkpn-" plus the payment code. A confirmation routes the product
 * BKPN-ADMIN, runs the purchase checks the other sales use, and writes the job and inbox row in
 * one transaction. A cancellation locks the member's deposit and the row, marks the payment
 * cancelled, may credit the amount back, and sends its reply only after moveDeposits has returned.
 */
#include "services/bank_payment.h"

#include "foundation/gateways/transaksi_table.h"
#include "foundation/text.h"
#include "rules/availability.h"
#include "rules/credit_limit.h"
#include "rules/day_range.h"
#include "rules/duplicate_guard.h"
#include "rules/inbox.h"
#include "rules/job_queue.h"
#include "rules/money.h"
#include "rules/reply.h"
#include "rules/routing.h"
#include "services/after_commit.h"
#include "services/strict_reads.h"

#include <vector>

namespace qovrel {

namespace {

constexpr const char* kProduk = "BKPN-ADMIN";


// Fills the configured reply template named by kode with the payment code and the current time.
std::string notFound(Context& ctx, const std::string& kode, const std::string& code) {
    return fillTemplate(configText(ctx, kode), {{"<kode>", code}, {"<datetime>", WaktuSekarang(ctx)}});
}

} // namespace

void SmsBukopinOK(Context& ctx, const std::string& Member, const std::string& Number, const std::string& Kode,
                  int Terminal) {
    const RentangHari hari = SetRentangHariIni(ctx);
    const auto payment = TransaksiTable(ctx.db).pembayaranMenunggu(Member, "bkpn-" + Kode, hari.DayStart, hari.DayEnd);
    if (!payment) {
        KirimBalasan(ctx, Number, notFound(ctx, "JawabanSmsBukopinOK", Kode), ctx.rt.NomorTerminal);
        return;
    }
    // Taken from the waiting row's purchase price.
    const std::string bayar = std::to_string(storedAmount(payment->hargaBeli));
    const std::vector<std::string> route = split(SearchParsing(ctx, Member, kProduk, Kode), ";;");
    // A route with fewer than three ";;" fields yields empty strings for the missing ones.
    auto field = [&](std::size_t i) { return i < route.size() ? route[i] : std::string(); };
    const std::string cmd = field(0);
    const int terminalNo = static_cast<int>(leadingAmount(field(2)));
    const std::string jobText = fillTemplate(cmd, {{"<bayar>", bayar},
                                                   {"<tujuan>", Kode},
                                                   {"<kode>", Kode},
                                                   {"<produk>", kProduk},
                                                   {"<idpelanggan>", Kode}}) +
                                field(1);
    // Each check below ends the request when it answers, so their order decides which answer a
    // request failing several of them gets.
    if (!CekSTS(ctx, Member, Number, kProduk, Kode)) {
        InsertSMSToInbox(ctx, Member + "@" + Number, "DITOLAK " + Kode, 1, ctx.rt.NomorTerminal, Member, Kode, 0);
        return;
    }
    if (JualProdukKelompok(ctx, Member, Number, kProduk, Kode)) return;
    // No command means no route for this payment code: a duplicate check may answer, otherwise the
    // Pesan4 text does.
    if (cmd.empty()) {
        if (AnalisaDouble(ctx, Member, Number, kProduk, Kode, Kode)) return;
        KirimBalasan(ctx, Number,
                     fillTemplate(ctx.util.ReadINI("opcode.ini", "Pesan", "Pesan4"),
                                  {{"<produk>", kProduk}, {"<tujuan>", Kode}, {"<trxid>", std::string()}}),
                     ctx.rt.NomorTerminal);
        return;
    }
    if (TrxTungguQueue(ctx, Number, kProduk, Kode)) return;
    if (ExecuteLimitSaldo(ctx, kProduk, Member, Number, Kode, std::to_string(Terminal), 0)) return;
    if (OffLineProduk(ctx, kProduk, Kode, Number)) return;
    // The job and its inbox row exist together or not at all.
    runTransaction(ctx, std::string(kProduk) + " " + Member + " " + Kode, [&] {
        InsertQueue(ctx, kProduk, Kode, jobText, Member, Number, terminalNo, 0);
        InsertSMSToInbox(ctx, Member + "@" + Number, Kode, 1, Terminal, Member, Kode, terminalNo);
        return true;
    });
}

void SmsBukopinBATAL(Context& ctx, const std::string& Member, const std::string& Number, const std::string& Kode) {
    const std::string kodeTransaksi = "bkpn-" + Kode;
    AfterCommit after;
    moveDeposits(ctx, {Member}, [&](LockedDeposits& locks) {
        // Cleared at the start of each run of the callback, so a repeated run does not send an
        // earlier run's replies twice.
        after.clear();
        const RentangHari hari = SetRentangHariIni(ctx);
        const std::string now = WaktuSekarang(ctx);
        TransaksiTable transaksi(ctx.db);
        // Locked and checked for status '2' in the transaction of the refund: a second cancellation
        // waits, then finds no waiting payment.
        const auto payment = transaksi.pembayaranMenungguForUpdate(Member, kodeTransaksi, hari.DayStart, hari.DayEnd);
        if (!payment) {
            after.reply(Number, notFound(ctx, "JawabanSmsBukopinBATAL", Kode));
            return false;
        }
        const std::int64_t harga = storedAmount(payment->hargaBeli);
        std::int64_t awal = storedAmount(payment->depositAwal);
        std::int64_t akhir = storedAmount(payment->depositAkhir);
        // Example: a price of 50000 with a locked balance of 120000 records 120000 before and
        // 170000 after, and sets the lock to 170000. With the flag off, the row's stored balances
        // are kept and the deposit is not touched.
        if (ctx.rt.potongDepositDiAwal == 1) {
            // The amount goes back onto the deposit as it is now, not onto the balance the payment
            // row saw: movements since then stay.
            awal = locks.has(Member) ? locks.balance(Member) : 0;
            akhir = awal + harga;
            locks.set(Member, akhir);
        }
        const std::string text = "Pembatalan Pembayaran Kode (" + Kode + ") Telah Berhasil " + now;
        transaksi.batalkan(payment->id, awal, akhir, text);
        after.reply(Number, text);
        return true;
    });
    // Runs after moveDeposits returns, also when the callback returned false, so the not-found
    // answer is sent as well.
    after.run(ctx);
}

} // namespace qovrel
