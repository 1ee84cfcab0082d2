#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// The balance answer: deposit, debt, pending amount, rebate, today's usage, today's number of
// transactions and the request counter of one reseller, built from the "Pesan6" template of
// opcode.ini.

// Builds the answer about `KdReseller` and queues it for `Number` through this terminal. A code
// without a reseller row gets "Cek Saldo Dengan Kode: [code] Tidak Ditemukan"; any failure while
// building gets the customer-service text and one console line. Changes no data.
void CekSaldo(Context& ctx, const std::string& Number, const std::string& KdReseller);

// A balance request from reseller `member`: answers about `KdReseller` only when it is the
// sender's own code or a reseller below it in the upline chain. Any other code is answered
// exactly as a code without a reseller, so that a request cannot tell whether it exists.
void CekSaldoReseller(Context& ctx, const std::string& Number, const std::string& member,
                      const std::string& KdReseller);

// True when `kode` is `member` itself or has `member` as an upline within kMaxUplineLevels levels.
// Throws on database failure.
inline constexpr int kMaxUplineLevels = 10;
bool isOwnOrDownline(Context& ctx, const std::string& member, const std::string& kode);

// The parts of the answer, each about one reseller and today (the day of ctx.clock, both ends
// included).

// Successful bill payments made by the reseller (from transaksi_); 0 when none. Throws on failure.
std::int64_t PemakaianBayarTagihan(Context& ctx, const std::string& KdReseller);
// Successful deposit transfers to other resellers (from transaksi_); 0 when none. Throws on failure.
std::int64_t PemakaianTransferDeposit(Context& ctx, const std::string& KdReseller);
// Product purchases, transfers and bill payments together; 0 when none. Throws on failure.
std::int64_t PemakaianSaldo(Context& ctx, const std::string& KdReseller);
// Number of successful product transactions (from the ledger itself); 0 when none or on failure.
std::int64_t JumlahTrxHariIni(Context& ctx, const std::string& KdReseller);
// The reseller's request counter (`hit` of reseller_log); 0 when none or on failure.
std::int64_t JumlahHit(Context& ctx, const std::string& KdReseller);
// The newest balance of the rebate account; 0 when none or on failure.
std::int64_t SaldoRebat(Context& ctx, const std::string& KdReseller);

} // namespace qovrel
