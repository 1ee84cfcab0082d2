/*
 * Handles electricity-style bill payments and token purchases sent by SMS. BayarTagihanPLN reads
 * the request words by the positions in the BayarTagihanPln format and checks the PIN, the amount
 * and the inquiry total stored in the e2e queue. It then routes the administrative product named
 * by ProdukAdminTagihan, runs the shared purchase checks, and debits the deposit under lock in the
 * same transaction as the job, inbox and ledger rows. TokenPLN first decides with PermintaanToken
 * whether a message is a token request at all, then queues a job without moving deposit.
 */
#include "services/bill_payment.h"

#include "foundation/config_values.h"
#include "foundation/db/database_error.h"
#include "foundation/db/value.h"
#include "foundation/gateways/e2e_queue_table.h"
#include "foundation/gateways/tarsim_kode_table.h"
#include "foundation/text.h"
#include "rules/availability.h"
#include "rules/credit_limit.h"
#include "rules/deposit.h"
#include "rules/duplicate_guard.h"
#include "rules/inbox.h"
#include "rules/job_queue.h"
#include "rules/money.h"
#include "rules/pin.h"
#include "rules/records.h"
#include "rules/reply.h"
#include "rules/reseller_status.h"
#include "rules/routing.h"

#include <limits>
#include <vector>

namespace qovrel {

namespace {

// The three fields of a route ("command;;suffix;;terminal").
struct Rute {
    std::string cmd, suffix, terminal;
    int terminalNo() const { return static_cast<int>(leadingNumber(terminal)); }
};
Rute ruteDari(const std::string& route) {
    const std::vector<std::string> f = split(route, ";;");
    // Example: "CMD <tujuan>;;#1" gives cmd "CMD <tujuan>", suffix "#1" and an empty terminal
    // field; absent fields become empty strings.
    return {f.size() > 0 ? f[0] : "", f.size() > 1 ? f[1] : "", f.size() > 2 ? f[2] : ""};
}

// The words of a request with the one at `pin` hidden, for log and console lines.
std::string tanpaPin(const std::vector<std::string>& words, std::size_t pin) {
    std::string out;
    // Example: the words BAYAR PLNB 5512 200000 1234 with pin 4 give "BAYAR PLNB 5512 200000 ***";
    // with pin npos, nothing is hidden.
    for (std::size_t i = 0; i < words.size(); ++i) out += (i ? " " : "") + (i == pin ? "***" : words[i]);
    return out;
}

void balasPesan4(Context& ctx, const std::string& number, const std::string& produk, const std::string& tujuan) {
    KirimBalasan(ctx, number,
                 fillTemplate(ctx.util.ReadINI("opcode.ini", "Pesan", "Pesan4"),
                              {{"<produk>", produk}, {"<tujuan>", tujuan}, {"<trxid>", std::string()}}),
                 ctx.rt.NomorTerminal);
}

// The request items a bill payment's format names, by position.
struct Tagihan {
    std::string produk, tujuan, bayar, pin, hpPelanggan;
    std::size_t posisiPin = std::string::npos;
};
Tagihan bacaTagihan(const std::string& format, const std::vector<std::string>& words) {
    Tagihan t;
    // The format is split on dots, and item i is matched with word i. One item may hold several
    // placeholders, and each of them then gets the same word.
    const std::vector<std::string> items = split(format, ".");
    // Item 0 is the keyword. An item the request does not have ends it (the dispatcher logs it).
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::string& f = items[i];
        // words.at throws std::out_of_range when the request has fewer words than the format has
        // items.
        if (f.find("<produk>") != std::string::npos) t.produk = words.at(i);
        if (f.find("<tujuan>") != std::string::npos) t.tujuan = words.at(i);
        if (f.find("<bayar>") != std::string::npos) t.bayar = words.at(i);
        if (f.find("<pin>") != std::string::npos) {
            t.pin = words.at(i);
            t.posisiPin = i;
        }
        if (f.find("<hppelanggan>") != std::string::npos) t.hpPelanggan = words.at(i);
    }
    return t;
}

} // namespace

std::string ProdukAdminTagihan(Context& ctx, const std::string& produk) {
    // Matching is on the lower-cased name, and the first match wins. The table lookup uses the
    // name as given, and a product without a row gets ADMIN. Example: "PLNB100" becomes "plnb100"
    // and yields ADM-PLN.
    const std::string p = toLower(produk);
    if (p.find("plnb") != std::string::npos) return "ADM-PLN";
    if (p.find("telkomb") != std::string::npos) return "ADM-TELKOM";
    if (p.find("telb") != std::string::npos) return "ADM-TELKOM";
    if (p.find("pamb") != std::string::npos) return "ADM-PAM";
    return TarsimKodeTable(ctx.db).kode(produk).value_or("ADMIN");
}

void SMSBuyer(Context& ctx, const std::string& NoPLN, const std::string& NoHpPembeli) {
    // A buyer given as "token", in any letter case, gets no message row.
    if (equalsNoCase(NoHpPembeli, "token")) return;
    try {
        // The row is keyed by the meter number and by meter plus buyer number. A failure is only
        // logged, so the payment goes on.
        E2eQueueTable(ctx.db).insert(ctx.now(), NoPLN, NoPLN + NoHpPembeli, 0, NoHpPembeli);
    } catch (const std::exception& e) {
        ctx.log("SMSBuyer " + NoPLN + " " + NoHpPembeli + " " + e.what());
    }
}

std::int32_t GetHrgPLN(Context& ctx, const std::string& id) {
    const auto pesan = E2eQueueTable(ctx.db).pesanInquiry(id);
    if (!pesan) return 0;
    const std::int64_t total = leadingAmount(*pesan);
    // Zero, a negative total, or one beyond 2147483647 is returned as 0, the same value as a
    // missing inquiry, which the payment treats as a failed lookup.
    if (total <= 0 || total > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(total);
}

void BayarTagihanPLN(Context& ctx, const std::string& KdRs, const std::string& NoHP, const std::string& Text,
                     int Terminal) {
    const int own = ctx.rt.NomorTerminal;
    auto balas = [&](const std::string& text) { KirimBalasan(ctx, NoHP, text, own); };
    const std::vector<std::string> words = split(Text, " ");
    const Tagihan t = bacaTagihan(Balasan(ctx, "BayarTagihanPln"), words);

    // Nothing else happens before the PIN passes, including the buyer message.
    if (!PinReseller(ctx, KdRs, NoHP, t.pin)) return;
    if (!trim(t.hpPelanggan).empty()) SMSBuyer(ctx, t.tujuan, t.hpPelanggan);
    const std::string deposit = Deposit(ctx, KdRs);
    const std::int64_t menunggu = AmbilTrxTunggu(ctx, KdRs);
    const std::int64_t minimal = BalasanAngka(ctx, "MinimalJumlahTrasferDeposit");

    const std::int64_t jumlah = leadingNumber(t.bayar);
    // An amount beyond 32 bits cannot be booked: refused like a negative one.
    if (t.bayar.rfind('-', 0) == 0 || jumlah > std::numeric_limits<std::int32_t>::max()) {
        balas("Wew Sorry Dab untuk Format Tidak Berlaku Coba Hubungi Customer Service Kami " + WaktuSekarang(ctx));
        return;
    }
    const std::int32_t total = GetHrgPLN(ctx, t.tujuan);
    if (total == 0) {
        balas("Maaf Proses Bayar (" + t.bayar + ":" + t.tujuan +
              ") tidak bisa di teruskan dengan alasan Error Get INDEX coba hubungi Customer service kami.. " +
              WaktuSekarang(ctx));
        ctx.log(KdRs + ": Jumlah=" + t.bayar + ": Tujuan=" + t.tujuan + ": Text=" + tanpaPin(words, t.posisiPin));
        return;
    }
    // Paying more than the inquiry total is allowed; only less is refused. Example: a total of
    // 152500 and a bayar of 150000 give the refusal naming 152500.
    if (jumlah < total) {
        balas("Jumlah Bayar Rp." + t.bayar + " Tidak di ijinkan, Total yang harus diBayar Rp." + std::to_string(total) +
              " (" + WaktuSekarang(ctx) + ")");
        return;
    }
    // Example: pending 20000, payment 150000 and minimal 5000 need a balance above 175000; exactly
    // 175000 is refused because the test is >=.
    auto saldoKurang = [&](std::int64_t saldo) { return menunggu + jumlah + minimal >= saldo; };
    auto balasSaldoKurang = [&](const std::string& saldo) {
        balas("Maaf Saldo Rp." + saldo + " Tidak Cukup Untuk Pembayaran " + WaktuSekarang(ctx));
    };
    // A first check on the deposit as read, before routing. The same test runs again on the locked
    // balance below, and that one decides.
    if (saldoKurang(leadingNumber(deposit))) {
        balasSaldoKurang(deposit);
        return;
    }

    const std::string admin = ProdukAdminTagihan(ctx, t.produk);
    const Rute rute = ruteDari(SearchParsing(ctx, KdRs, admin, t.tujuan));
    const std::string jobText = fillTemplate(rute.cmd, {{"<bayar>", t.bayar},
                                                        {"<tujuan>", t.tujuan},
                                                        {"<produk>", t.produk},
                                                        {"<hppelanggan>", t.hpPelanggan},
                                                        {"<idpelanggan>", t.tujuan}}) +
                                rute.suffix;
    if (!CekSTS(ctx, KdRs, NoHP, admin, t.tujuan)) {
        InsertSMSToInbox(ctx, KdRs + "@" + NoHP, "DITOLAK " + Text, 1, own, KdRs, t.hpPelanggan, 0);
        return;
    }
    if (JualProdukKelompok(ctx, KdRs, NoHP, admin, t.tujuan)) return;
    // Without a command or an administrative product name there is nothing to queue: a duplicate
    // check may answer, otherwise the Pesan4 text does.
    if (rute.cmd.empty() || admin.empty()) {
        if (AnalisaDouble(ctx, KdRs, NoHP, admin, t.tujuan, Text)) return;
        balasPesan4(ctx, NoHP, admin, t.tujuan);
        return;
    }
    if (TrxTungguQueue(ctx, NoHP, admin, t.tujuan)) return;
    if (AnalisaDouble(ctx, KdRs, NoHP, admin, t.tujuan, Text)) return;
    if (ExecuteLimitSaldo(ctx, admin, KdRs, NoHP, t.tujuan, std::to_string(Terminal), 0)) return;
    if (OffLineProduk(ctx, admin, t.tujuan, NoHP)) return;

    // The amount leaves the balance as locked, in one transaction with the job, the inbox row and
    // the ledger row: another terminal's change of the same deposit waits instead of being lost.
    const int terminal = rute.terminalNo();
    // The first request word is the keyword; it is stored as the transaction code and forms part
    // of the ledger key.
    const std::string& kode = words[0];
    const DepositMove move = moveDeposit(
        ctx, KdRs,
        [&](std::int32_t locked) -> std::optional<std::int64_t> {
            // Declining leaves the deposit untouched and makes the outcome Declined. Example: a
            // locked 200000 and a payment of 150000 give 50000 when the pending and minimal
            // amounts still fit.
            if (saldoKurang(locked)) return std::nullopt;
            return static_cast<std::int64_t>(locked) - jumlah;
        },
        [&](const DepositMove& m) {
            InsertQueue(ctx, admin, t.tujuan, jobText, KdRs, NoHP, terminal, 0);
            InsertSMSToInbox(ctx, KdRs + "@" + NoHP, Text, 1, own, KdRs, t.hpPelanggan, terminal);
            SimpanTransaksi(ctx, "0#" + kode + "#" + std::to_string(own), kode, t.tujuan, KdRs, NoHP, m.before, m.after,
                            jumlah, jumlah, terminal, 1,
                            "Proses BayarTagihanPLN oleh " + KdRs + " Rp." + t.bayar + " Ke ID " + t.tujuan +
                                ":1 ->[History " + KdRs + "(Rp." + formatAmount(m.before) + "-Rp." +
                                formatAmount(jumlah) + "=Rp." + formatAmount(m.after) + ")]");
        });
    // The refusal names the locked balance, which may differ from the one the first check read.
    if (move.outcome == MoveOutcome::Declined) {
        balasSaldoKurang(std::to_string(move.before));
        return;
    }
    if (!move) return;
    balas(fillTemplate(Balasan(ctx, "BalasanBayarTagihanPLN"), {{"<tujuan>", t.tujuan},
                                                                {"<reseller>", KdRs},
                                                                {"<namareseller>", NamaReseller(ctx, KdRs)},
                                                                {"<jumlah>", formatAmount(jumlah)},
                                                                {"<deposit>", formatAmount(move.after)},
                                                                {"<datetime>", WaktuSekarang(ctx)}}));
    Biaya(ctx, KdRs, "BalasanBayarTagihanPLN");
}

bool PermintaanToken(const std::string& Text) {
    const std::vector<std::string> items = split(Text, " ");
    // Example: "55123456789 20 081234567890 1234" has four words, a meter of eleven characters and
    // a buyer of twelve, and the meter starts with none of 08, +6 or isi, so it is a token
    // request. A buyer word of "token" passes whatever its length.
    if (items.size() != 4) return false;
    const std::string& meter = items[0];
    const std::string& pembeli = items[2];
    if (meter.size() < 10) return false;
    if (!equalsNoCase(pembeli, "token") && pembeli.size() < 10) return false;
    return meter.rfind("08", 0) != 0 && meter.rfind("+6", 0) != 0 && !startsWithNoCase(meter, "isi");
}

bool TokenPLN(Context& ctx, const std::string& Member, const std::string& Number, const std::string& Text,
              int Terminal) {
    // False only here, telling the caller the message is not a token request; every other path
    // returns true, also after a refusal or a logged failure.
    if (!PermintaanToken(Text)) return false;
    const std::vector<std::string> items = split(Text, " ");
    // The fourth word is the PIN and is masked in every console and log line here.
    const std::string tersamar = tanpaPin(items, 3);
    try {
        if (!CekResellerAktif(ctx, Number, Member)) {
            ctx.console.SendBox(Member + " Trx TOKEN Ditolak karena (" + Member + ") Diblokir", tersamar);
            return true;
        }
        if (!PinReseller(ctx, Member, Number, items[3])) return true;
        SMSBuyer(ctx, items[0], items[2]);
        const std::string produk = "PLN" + items[1];
        // Dashes are removed from meter and buyer for routing and the job, while SMSBuyer above
        // got the words as written.
        const std::string meter = replaceAll(items[0], "-", "");
        const std::string pembeli = replaceAll(items[2], "-", "");
        const Rute rute = ruteDari(SearchParsing(ctx, Member, produk, meter));
        // <tujuan> is replaced after the suffix is appended, so a <tujuan> in the suffix is filled
        // as well; the other placeholders are filled in the command only.
        const std::string jobText = replaceAll(
            fillTemplate(rute.cmd, {{"<nohppelanggan>", pembeli}, {"<idpelanggan>", meter}}) + rute.suffix, "<tujuan>",
            meter);
        const int own = ctx.rt.NomorTerminal;
        if (!CekSTS(ctx, Member, Number, produk, meter)) {
            InsertSMSToInbox(ctx, Member + "@" + Number, "DITOLAK " + Text, 1, own, Member, pembeli, 0);
            return true;
        }
        if (JualProdukKelompok(ctx, Member, Number, produk, meter)) return true;
        if (rute.cmd.empty() || produk.empty()) {
            if (!AnalisaDouble(ctx, Member, Number, produk, meter, Text)) balasPesan4(ctx, Number, produk, meter);
            return true;
        }
        if (TrxTungguQueue(ctx, Number, produk, meter)) return true;
        if (AnalisaDouble(ctx, Member, Number, produk, meter, Text)) return true;
        if (CariStatusTRX2(ctx, tersamar, Number, meter)) return true;
        if (ExecuteLimitSaldo(ctx, produk, Member, Number, meter, std::to_string(Terminal), 0)) return true;
        if (OffLineProduk(ctx, produk, meter, Number)) return true;
        // The running number, the job and its inbox row stand or fall together.
        const int terminal = rute.terminalNo();
        runTransaction(ctx, "TokenPLN " + Member + " " + produk + " " + meter, [&] {
            InsertQueue(ctx, produk, meter, jobText, Member, Number, terminal, 0);
            InsertSMSToInbox(ctx, Member + "@" + Number, Text, 1, own, Member, pembeli, terminal);
            return true;
        });
    } catch (const DatabaseError&) {
        throw;
    } catch (const std::exception& e) {
        ctx.log("TokenPLN " + Member + " " + Number + " [" + tersamar + "] " + e.what());
    }
    return true;
}

} // namespace qovrel
