#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// The rows that keep the books and the state of terminals. Each throws on database failure
// (the caller's handling decides) and std::out_of_range for a byte value outside 0..255.

// One ledger row in `transaksi`, both datetimes now. `Terminal` and `Status` are bytes.
// Returns the row's id.
std::int64_t SimpanTransaksi(Context& ctx, const std::string& KodeTransaksi, const std::string& KdProduk,
                             const std::string& Tujuan, const std::string& KdReseller, const std::string& HP,
                             std::int64_t DepositAwal, std::int64_t DepositAkhir, std::int64_t HargaBeli,
                             std::int64_t HargaDasar, int Terminal, int Status, const std::string& Keterangan);

// The `outbox` row of a sent message, datetime now. `Status` is a byte.
void SimpanOutbox(Context& ctx, const std::string& Tujuan, const std::string& Pesan, int Status, int Terminal,
                  const std::string& KdProduk, const std::string& KdReseller);

// Removes a finished job from `job_quenue`.
void HapusJob(Context& ctx, std::int64_t Id);

// Marks the terminal of module `Modul` on (status 1) or off (status 0).
void OnOffTerminal(Context& ctx, const std::string& Modul, int Terminal, bool OnOFF);

} // namespace qovrel
