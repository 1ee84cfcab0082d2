/*
 * Answers a reseller's history requests about one day of bookings. SetRentang turns an interval
 * into the day's first and last second in a RentangHari. CekDetailTransaksi and
 * CariTransaksiTujuan then pass that range to the TransaksiTable queries. CekDetailTransaksi picks
 * product or transfer history from a kind word, returns one page of it and charges the requester a
 * reply fee. CariTransaksiTujuan reports the latest transaction to a single destination.
 */
#include "services/history.h"

#include "foundation/db/value.h"
#include "foundation/gateways/calendar_query.h"
#include "foundation/gateways/transaksi_table.h"
#include "foundation/text.h"
#include "rules/deposit.h"
#include "rules/reply.h"
#include "services/balance.h"

#include <stdexcept>
#include <vector>

namespace qovrel {

namespace {

// "yyyy-mm-dd" as "dd-mm-yyyy"; other text unchanged.
std::string tanggalDmy(const std::string& ymd) {
    // Only the length is checked. Any 10-character text is rearranged by position, with characters
    // 8-9, 5-6 and 0-3 joined by dashes.
    if (ymd.size() != 10) return ymd;
    return ymd.substr(8, 2) + "-" + ymd.substr(5, 2) + "-" + ymd.substr(0, 4);
}

// One history kind: the table selection, its page size, and the word that picks it out of the
// request text.
struct Jenis {
    TransaksiTable::Riwayat riwayat;
    std::int64_t perPage;
    const char* word;
};

const Jenis* jenisOf(const std::string& kind) {
    static const Jenis saldo{TransaksiTable::Riwayat::Transfer, 9, "saldo"};
    static const Jenis trx{TransaksiTable::Riwayat::Produk, 7, "trx"};
    // "saldo" is tested first, so a kind holding both words is read as transfer history. The
    // statics keep the returned pointer valid after return.
    if (kind.find(saldo.word) != std::string::npos) return &saldo;
    if (kind.find(trx.word) != std::string::npos) return &trx;
    return nullptr;
}

} // namespace

void SetRentang(Context& ctx, RentangHari& range, const std::string& interval) {
    const std::string today = formatDate(ctx.clock.now());
    std::optional<std::string> day;
    if (interval.empty()) {
        day = CalendarQuery(ctx.db).lastDayOfPreviousMonth(today);
    } else if (isWholeNumber(interval)) {
        day = CalendarQuery(ctx.db).daysBefore(today, leadingNumber(interval));
    } else {
        ctx.log("TglMySQL interval bukan bilangan bulat: " + interval);
        return;
    }
    // When the calendar query yields no day, the range keeps its earlier value.
    if (!day) {
        ctx.log("TglMySQL tanggal di luar jangkauan: " + interval);
        return;
    }
    // Both ends are inclusive, for example "D 00:00:00" to "D 23:59:59" for day D.
    range = {*day + " 00:00:00", *day + " 23:59:59"};
}

void CekDetailTransaksi(Context& ctx, RentangHari& range, const std::string& number, const std::string& kode,
                        const std::string& interval, std::string& kind) {
    const std::string me = KodeResellerDariHP(ctx, number);
    const std::string refused = "[" + kode + "] Kode Tidak di terima oleh System";
    // Only the requester's own bookings and its downlines' are shown.
    if (!isOwnOrDownline(ctx, me, kode)) {
        KirimBalasan(ctx, number, refused, 0);
        return;
    }
    // If SetRentang cannot set the day, the queries below run on the range as it stood.
    SetRentang(ctx, range, interval);
    kind = toLower(kind);
    const Jenis* jenis = jenisOf(kind);
    if (!jenis) {
        KirimBalasan(ctx, number, refused, 0);
        return;
    }
    // The page is the number left after removing the word. For example, "trx2" gives page 2, which
    // reads 7 rows from offset 14.
    const std::int64_t page = leadingNumber(replaceAll(kind, jenis->word, ""));
    // A negative page is not caught here and reaches the caller.
    if (page < 0) throw std::invalid_argument("halaman " + kind + " tidak benar");

    TransaksiTable table(ctx.db);
    // The total counts every row of the day, not just this page, and appears in parentheses in the
    // reply.
    const std::int64_t total = table.countRiwayat(jenis->riwayat, kode, range.DayStart, range.DayEnd);
    const auto rows =
        table.pageRiwayat(jenis->riwayat, kode, range.DayStart, range.DayEnd, page * jenis->perPage, jenis->perPage);
    const int own = ctx.rt.NomorTerminal;
    if (rows.empty()) {
        KirimBalasan(ctx, number, "[" + kode + "] Tidak ada Data", own);
        return;
    }
    std::string list;
    for (const auto& b : rows) {
        if (jenis->riwayat == TransaksiTable::Riwayat::Produk)
            list += ", " + b.kodeProduk + "=" + b.tujuan;
        else
            list += ", " + b.tujuan + "=" + b.hargaBeli;
    }
    // "yyyy-mm-dd 00:00:00" loses its time part and is trimmed to "yyyy-mm-dd", then reordered to
    // "dd-mm-yyyy".
    const std::string date = tanggalDmy(trim(replaceAll(range.DayStart, "00:00:00", "")));
    // substr(1) removes only the first comma, so ", A=1, B=2" becomes " A=1, B=2".
    KirimBalasan(ctx, number, kode + "(" + std::to_string(total) + ")" + date + "@" + list.substr(1), own);
    // The fee is charged to the requester's own code, not to `kode`, and only after a non-empty
    // page was sent.
    Biaya(ctx, me, "BalasanCekDetailTransaksi");
}

void CariTransaksiTujuan(Context& ctx, RentangHari& range, const std::string& number, const std::string& member,
                         const std::string& text) {
    // at(1) throws std::out_of_range when the text has a single word; it is not caught here.
    const std::string word = split(text, " ").at(1);
    const std::size_t at = word.find('@');
    // With no "@" the day is today ("0"). With one, the text after it is the interval.
    SetRentang(ctx, range, at == std::string::npos ? std::string("0") : word.substr(at + 1));
    const std::string dest = word.substr(0, at);
    const auto row = TransaksiTable(ctx.db).terakhirKeTujuan(dest, member, range.DayStart, range.DayEnd);
    std::string reply;
    // A row with an empty keterangan is answered as if nothing were found.
    if (row && !row->keterangan.empty()) {
        // Status 1 is success, 2 is waiting, and any other value is failed.
        const char* status = row->status == 1 ? "SUKSES" : row->status == 2 ? "MENUNGGU" : "GAGAL";
        reply = "Transaksi " + row->kodeProduk + " (Rp." + row->hargaBeli + ")." + row->tujuan + " Pada(" +
                row->datetime + ") Status:" + status + ", Dengan SN:<" + row->sn + ">. " + WaktuSekarang(ctx);
    } else {
        reply = "Transaksi " + word + " Tidak ada dalam data " + WaktuSekarang(ctx);
    }
    KirimBalasan(ctx, number, reply, ctx.rt.NomorTerminal);
}

} // namespace qovrel
