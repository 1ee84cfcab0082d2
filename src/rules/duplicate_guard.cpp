/*
 * Decides whether an incoming top-up request repeats one already handled, and if so queues the
 * explaining reply itself. Each public check logs its own non-database errors and answers true,
 * while DatabaseError is rethrown to the caller. AnalisaDouble and AnalisaDouble2 share analisa.
 * It first applies a 12-hour repeat window to untagged texts, then, for a text identical to one
 * received today, looks up the earlier result through CariStatusTerakhir and records an unknown
 * one through CatatTrxBelumDiketahui. TerminalSebelumnya and HargaBeliTerminal supply the terminal
 * and base price that record needs.
 */
#include "rules/duplicate_guard.h"

#include "foundation/db/database_error.h"

#include "foundation/config_values.h"
#include "foundation/gateways/inbox_table.h"
#include "foundation/gateways/job_quenue_companion_table.h"
#include "foundation/gateways/job_quenue_table.h"
#include "foundation/gateways/outbox_table.h"
#include "foundation/gateways/parsing_table.h"
#include "foundation/gateways/transaksi_table.h"
#include "foundation/text.h"
#include "rules/day_range.h"
#include "rules/deposit.h"
#include "rules/money.h"
#include "rules/pricing.h"
#include "rules/records.h"
#include "rules/reply.h"

#include <string>
#include <vector>

namespace qovrel {

namespace {

// Both markers end in a space and are compared by exact equality in analisa and
// CatatTrxBelumDiketahui, so their text must stay as it is.
constexpr const char* kGagal = "Status: GAGAL ";
constexpr const char* kBelumDiketahui = "Belum Diketahui ";

// Pieces of a stored "yyyy-mm-dd hh:mm:ss".
struct Stamp {
    std::string yyyy, mm, dd, hh, mi;
};
// Cuts at fixed positions; a text shorter than 16 characters leaves every piece empty, which
// shortStamp uses to detect an unusable stamp.
Stamp stamp(const std::string& datetime) {
    Stamp s;
    if (datetime.size() >= 16) {
        s.yyyy = datetime.substr(0, 4);
        s.mm = datetime.substr(5, 2);
        s.dd = datetime.substr(8, 2);
        s.hh = datetime.substr(11, 2);
        s.mi = datetime.substr(14, 2);
    }
    return s;
}
// "dd-mm-yy hh:mm"
std::string shortStamp(const std::string& datetime) {
    const Stamp s = stamp(datetime);
    // An unusable stamp is shown as stored; otherwise "yyyy-mm-dd hh:mm:ss" becomes "dd-mm-yy
    // hh:mm".
    if (s.yyyy.empty()) return datetime;
    return s.dd + "-" + s.mm + "-" + s.yyyy.substr(2) + " " + s.hh + ":" + s.mi;
}

enum class Form { Keyword, Product };

bool analisa(Context& ctx, Form form, const std::string& kdReseller, const std::string& noHPRS,
             const std::string& kdProduk, const std::string& tujuan, const std::string& oText) {
    const std::vector<std::string> parts = split(oText, form == Form::Keyword ? " " : ".");
    const RentangHari day = SetRentangHariIni(ctx);
    const std::string now = ctx.now();

    // Senders are written "code@number": the "@" keeps R1 from seeing the texts of R10.
    const std::string earlier = toUpper(
        InboxTable(ctx.db).pesanDariReseller(kdReseller, day.DayStart, day.DayEnd, oText).value_or("NC"));

    // earlier holds today's matching inbox text in upper case, or "NC" when there is none. Only a
    // text of exactly four words (keyword form) or three parts (product form) gets the 12-hour
    // test; any other count skips it.
    const std::size_t untagged = form == Form::Keyword ? 4 : 3;
    if (earlier == "NC" && parts.size() == untagged) {
        const auto last = TransaksiTable(ctx.db).terakhirBerhasil(kdReseller, kdProduk, tujuan, now);
        // With no earlier transaction the difference is set to 13, which fails the test below, so
        // last is only read when a row was found.
        const std::int64_t selisih = last ? last->selisihJam : 13;
        if (selisih < 12) {
            std::string statusText;
            if (last->status == 2) {
                statusText = "=Sts:MENUNGGU";
            } else {
                // Keyword form uses the stored SN; product form extracts it from the transaction's
                // note for its terminal.
                const std::string sn = form == Form::Keyword
                                           ? last->sn
                                           : ctx.util.ExtractSN(last->keterangan, static_cast<int>(last->terminal));
                statusText = "=Sts:SUKSES, SN:" + sn;
            }
            // Example: a success 3 hours ago gives "SUDAH TERJADI 3jam Lalu" and "Tunggu 9jam
            // Lagi"; the replace below shows a waiting one as DALAM PROSES.
            const std::string text = kdProduk + "." + tujuan + ", SUDAH TERJADI " + std::to_string(selisih) +
                                     "jam Lalu, at:{" + shortStamp(last->datetime) + statusText +
                                     "} PROTECT 1x/12jam, Tunggu " + std::to_string(12 - selisih) +
                                     "jam Lagi/Gunakan Format TRX kedua " + now;
            KirimBalasan(ctx, noHPRS, replaceAll(text, "MENUNGGU", "DALAM PROSES"), ctx.rt.NomorTerminal);
            return true;
        }
    }

    // A text equal, ignoring case, to one already received today is a resend; its earlier outcome
    // decides the reply.
    if (toUpper(oText) == earlier) {
        std::string trxId, statusText;
        CariStatusTerakhir(ctx, kdReseller, kdProduk, tujuan, trxId, statusText);
        // Records a request that left no transaction as waiting; it acts only on the unknown
        // marker.
        CatatTrxBelumDiketahui(ctx, statusText, kdReseller, noHPRS, kdProduk, tujuan, oText);
        // The earlier one failed: the reseller may try again.
        if (statusText == kGagal) return false;
        std::string text = fillTemplate(ctx.util.ReadINI("opcode.ini", "Pesan", "Pesan2"),
                                        {{"<tujuan>", tujuan}, {"<statustrx>", statusText}});
        text = replaceAll(text, "MENUNGGU", "DALAM PROSES");
        // The PIN is never repeated in a reply (replies are stored as jobs and in the outbox).
        const std::string nominal = form == Form::Keyword ? kdProduk : parts.at(0);
        const std::string pin = form == Form::Keyword ? "" : "***";
        text = fillTemplate(text, {{"<nominal>", nominal}, {"<pin>", pin}, {"<trxid>", trxId}});
        KirimBalasan(ctx, noHPRS, text, ctx.rt.NomorTerminal);
        return true;
    }
    return false;
}

} // namespace

bool TrxTungguQueue(Context& ctx, const std::string& number, const std::string& kdProduk,
                    const std::string& noTujuan) {
    try {
        bool found = JobQuenueTable(ctx.db).hasProductJob(kdProduk, noTujuan);
        // The companion queue is asked only when the main queue has no job and rt.setQueue is 1.
        if (!found && ctx.rt.setQueue == 1) found = JobQuenueCompanionTable(ctx.db).hasJob(kdProduk, noTujuan);
        if (!found) return false;
        KirimBalasan(ctx, number,
                     fillTemplate(Balasan(ctx, "BatasanTransaksiInProgress"),
                                  {{"<produk>", kdProduk}, {"<tujuan>", noTujuan}}),
                     ctx.rt.NomorTerminal);
        return true;
    } catch (const DatabaseError&) {
        throw; // the request's entry answers a fault
    } catch (const std::exception& e) {
        // A non-database failure stops the request (true) after one log line; no reply is queued
        // on this path.
        ctx.log("TrxTungguQueue " + kdProduk + " " + noTujuan + " @" + e.what());
        return true;
    }
}

bool AnalisaDouble(Context& ctx, const std::string& kdReseller, const std::string& noHPRS,
                   const std::string& kdProduk, const std::string& tujuan, const std::string& oText) {
    try {
        return analisa(ctx, Form::Keyword, kdReseller, noHPRS, kdProduk, tujuan, oText);
    } catch (const DatabaseError&) {
        throw; // the request's entry answers a fault
    } catch (const std::exception& e) {
        ctx.log("AnalisaDouble " + kdReseller + " " + kdProduk + " " + tujuan + " @" + e.what());
        return true;
    }
}

bool AnalisaDouble2(Context& ctx, const std::string& kdReseller, const std::string& noHPRS,
                    const std::string& kdProduk, const std::string& tujuan, const std::string& oText) {
    try {
        return analisa(ctx, Form::Product, kdReseller, noHPRS, kdProduk, tujuan, oText);
    } catch (const DatabaseError&) {
        throw; // the request's entry answers a fault
    } catch (const std::exception& e) {
        // The text's third part is the PIN: it stays out of the log.
        std::vector<std::string> parts = split(oText, ".");
        if (parts.size() > 2) parts[2] = "***";
        std::string text;
        for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "." : "") + parts[i];
        ctx.log("Analisa Trx Dobel <>" + kdReseller + "<>" + noHPRS + "<>" + kdProduk + "<>" + tujuan + "<>" + text +
                " @" + e.what());
        return true;
    }
}

bool CariStatusTRX2(Context& ctx, const std::string& text, const std::string& number, const std::string& tujuan) {
    try {
        // Looks for a waiting transaction for the destination from any reseller; no row means the
        // request may go on.
        const auto produk = TransaksiTable(ctx.db).menungguUntukTujuan(tujuan, ctx.now());
        if (!produk) return false;
        KirimBalasan(ctx, number,
                     "{" + text + "} DITOLAK, Sebelumnya Sudah ada TRANSAKSI [" + *produk + "." + tujuan +
                         "] Status MENUNGGU",
                     ctx.rt.NomorTerminal);
        return true;
    } catch (const DatabaseError&) {
        throw; // the request's entry answers a fault
    } catch (const std::exception& e) {
        ctx.log("CariStatusTRX2 " + tujuan + " @" + e.what());
        return true;
    }
}

bool CekTrx(Context& ctx, const std::string& kdReseller, const std::string& noHPRS, const std::string& kdProduk,
            const std::string& tujuan) {
    try {
        const std::string now = ctx.now();
        const auto last = TransaksiTable(ctx.db).terakhirBerhasil(kdReseller, kdProduk, tujuan, now);
        // With no earlier transaction the difference is 1, which passes; only a difference below
        // one minute refuses, so last is never read empty.
        const std::int64_t selisih = last ? last->selisihMenit : 1;
        if (selisih >= 1) return false;
        const std::string statusText = last->status == 2 ? "=Status:MENUNGGU" : "=Status:SUKSES, SN:" + last->sn;
        // A difference of 0 prints no minute count.
        KirimBalasan(ctx, noHPRS,
                     "Trx (" + kdProduk + "." + tujuan + ") SUDAH TERJADI" +
                         (selisih != 0 ? " " + std::to_string(selisih) + "menit" : "") + ", Pada {" +
                         shortStamp(last->datetime) + statusText +
                         "} PROTEX 1-Menit Silahkan diulang kembali nanti @" + now,
                     ctx.rt.NomorTerminal);
        return true;
    } catch (const DatabaseError&) {
        throw; // the request's entry answers a fault
    } catch (const std::exception& e) {
        ctx.log("CekTrx " + kdReseller + " " + kdProduk + " " + tujuan + " @" + e.what());
        return true;
    }
}

void CariStatusTerakhir(Context& ctx, const std::string& kdReseller, const std::string& kdProduk,
                        const std::string& tujuan, std::string& trxId, std::string& statusText) {
    const auto last = TransaksiTable(ctx.db).statusTerakhir(kdReseller, kdProduk, tujuan, ctx.now());
    // Without a row, trxId is left as it was and the status is the unknown marker.
    if (!last) {
        statusText = kBelumDiketahui;
        return;
    }
    trxId = last->trxid;
    const Stamp s = stamp(last->datetime);
    switch (last->status) {
    case 1: {
        std::string sn = last->sn;
        // An SN containing "#" is replaced by the one extracted from the note for the
        // transaction's terminal.
        if (sn.find('#') != std::string::npos) sn = ctx.util.ExtractSN(last->keterangan, static_cast<int>(last->terminal));
        statusText = "Pada jam:<" + s.hh + ":" + s.mi + ">, Tgl:<" + s.dd + "-" + s.mm + "-" + s.yyyy +
                     "> Status: SUKSES SN:<" + sn + ">.";
        break;
    }
    case 2:
        statusText = "Pada Jam:<" + s.hh + ":" + s.mi + ">, Tgl:<" + s.dd + "-" + s.mm + "-" + s.yyyy +
                     "> Status: MENUNGGU";
        break;
    // Failure and unknown use the marker constants so that later comparisons match exactly; any
    // status other than 0, 1 or 2 counts as unknown.
    case 0: statusText = kGagal; break;
    default: statusText = kBelumDiketahui; break;
    }
}

void CatatTrxBelumDiketahui(Context& ctx, const std::string& statusText, const std::string& kdReseller,
                            const std::string& noHPRS, const std::string& kdProduk, const std::string& tujuan,
                            const std::string& oText) {
    if (statusText != kBelumDiketahui) return;
    try {
        // The buying price comes from the terminal that handled the earlier request and the
        // selling price from clsHarga; the row is saved with status 2.
        const int terminal = TerminalSebelumnya(ctx, kdReseller, kdProduk, tujuan, oText);
        const std::int64_t hargaDasar = leadingNumber(HargaBeliTerminal(ctx, kdProduk, terminal));
        const std::int32_t price =
            amount32(clsHarga(ctx).GetHargaProduk(kdReseller, kdProduk), "harga");
        const char* keterangan = "STATUS Transaksi Belum diketahui, Cek di In/OutBox Pesan";
        auto record = [&](std::int64_t awal, std::int64_t akhir) {
            SimpanTransaksi(ctx, "1", kdProduk, tujuan, kdReseller, noHPRS, awal, akhir, price, hargaDasar, terminal,
                            2, keterangan);
        };
        // With rt.potongDepositDiAwal set, the price leaves the deposit and the row is written
        // inside the move with its before and after balances; a falsy move means the reseller has
        // no row and is only logged.
        if (ctx.rt.potongDepositDiAwal != 0) {
            const DepositMove move = moveDepositBy(ctx, kdReseller, -static_cast<std::int64_t>(price),
                                                   [&](const DepositMove& m) { record(m.before, m.after); });
            if (!move) ctx.log("CatatTrxBelumDiketahui " + kdReseller + " tidak terdaftar");
        } else {
            // Otherwise the deposit is not changed, so the row records the same balance as start
            // and end.
            const std::int64_t awal = leadingAmount(Deposit(ctx, kdReseller));
            record(awal, awal);
        }
    } catch (const std::exception& e) {
        // Every failure, a DatabaseError included, is logged and swallowed: analisa goes on to its
        // reply regardless.
        ctx.log("CatatTrxBelumDiketahui " + kdReseller + " " + kdProduk + " " + tujuan + " @" + e.what());
    }
}

int TerminalSebelumnya(Context& ctx, const std::string& kdReseller, const std::string& kdProduk,
                       const std::string& tujuan, const std::string& oText) {
    const std::string now = ctx.now();
    // A missing value and 0 both mean no terminal found, so each source is tried in turn down to
    // this terminal's number.
    std::int64_t terminal = OutboxTable(ctx.db).terminalTerakhir(tujuan, kdProduk, kdReseller, now).value_or(0);
    if (terminal == 0) terminal = InboxTable(ctx.db).lineOutTerakhir(kdReseller, oText, now).value_or(0);
    if (terminal == 0) terminal = ctx.rt.NomorTerminal;
    return static_cast<int>(terminal);
}

std::string HargaBeliTerminal(Context& ctx, const std::string& kdProduk, int terminal) {
    const std::string harga =
        ParsingTable(ctx.db).hargaBeli(kdProduk, std::to_string(terminal)).value_or(std::string("0"));
    // An empty stored price is read as "0", as a missing one is.
    return harga.empty() ? "0" : harga;
}

} // namespace qovrel
