/*
 * Writes the ledger and outbox rows, removes finished jobs and switches terminals on or off, each
 * through its table gateway. Times come from ctx.now(). Values that the tables keep as bytes are
 * first checked by byteValue, so an out-of-range value throws std::out_of_range before anything is
 * written.
 */
#include "rules/records.h"

#include "foundation/gateways/job_quenue_table.h"
#include "foundation/gateways/outbox_table.h"
#include "foundation/gateways/terminal_table.h"
#include "foundation/gateways/transaksi_table.h"

#include <stdexcept>

namespace qovrel {

namespace {

int byteValue(int value, const char* what) {
    // For example a status of 256 throws "status 256 is not a byte", while 0 and 255 pass
    // unchanged.
    if (value < 0 || value > 255) throw std::out_of_range(std::string(what) + " " + std::to_string(value) + " is not a byte");
    return value;
}

} // namespace

std::int64_t SimpanTransaksi(Context& ctx, const std::string& KodeTransaksi, const std::string& KdProduk,
                             const std::string& Tujuan, const std::string& KdReseller, const std::string& HP,
                             std::int64_t DepositAwal, std::int64_t DepositAkhir, std::int64_t HargaBeli,
                             std::int64_t HargaDasar, int Terminal, int Status, const std::string& Keterangan) {
    TransaksiTable::Entry e;
    e.kodeTransaksi = KodeTransaksi;
    e.datetime = ctx.now();
    e.kodeProduk = KdProduk;
    e.tujuan = Tujuan;
    e.kodeReseller = KdReseller;
    e.hpReseller = HP;
    e.depositAwal = DepositAwal;
    e.depositAkhir = DepositAkhir;
    e.hargaBeli = HargaBeli;
    e.hargaDasar = HargaDasar;
    // Both checks run before the insert, so a bad terminal or status leaves no row behind.
    e.terminal = byteValue(Terminal, "terminal");
    e.status = byteValue(Status, "status");
    e.keterangan = Keterangan;
    // The id comes back from the gateway's insert.
    return TransaksiTable(ctx.db).insert(e);
}

void SimpanOutbox(Context& ctx, const std::string& Tujuan, const std::string& Pesan, int Status, int Terminal,
                  const std::string& KdProduk, const std::string& KdReseller) {
    // Only Status is range-checked here; Terminal is passed on as given.
    OutboxTable(ctx.db).insert(ctx.now(), Tujuan, Pesan, byteValue(Status, "status"), Terminal, KdProduk, KdReseller);
}

void HapusJob(Context& ctx, std::int64_t Id) { JobQuenueTable(ctx.db).remove(Id); }

void OnOffTerminal(Context& ctx, const std::string& Modul, int Terminal, bool OnOFF) {
    TerminalTable(ctx.db).setStatus(Terminal, Modul, OnOFF ? 1 : 0);
}

} // namespace qovrel
