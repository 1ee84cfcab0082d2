#pragma once

#include "foundation/context.h"
#include "rules/pin.h"

#include <cstdint>
#include <string>

namespace qovrel {

// Reading and writing a reseller's deposit, its credit and debt, and the fee of a reply.
// The PIN test and change themselves are PinReseller/UpdatePin (rules/pin.h); the PIN-change
// keyword is GGantiPin (foundation/config_values.h).

// The deposit as stored (text); "" when the reseller has no row. Throws on database failure.
std::string Deposit(Context& ctx, const std::string& KdReseller);

// Writes `Tambah` as the new balance (not an increment). Throws on database failure.
// A change computed from the old balance must go through moveDeposit (rules/money.h) instead.
void UpdateDeposit(Context& ctx, const std::string& Tambah, const std::string& KdReseller);

// The latest debt balance (`saldo` of the newest jurnal_piutang row); 0 when none.
// Throws on database failure, on an empty saldo and on a value outside 32 bits.
std::int32_t JurnalKredit(Context& ctx, const std::string& KdRs);

// The deposit as a number; 0 when the reseller has no row or the value is not a number.
// Throws DatabaseError on database failure.
std::int32_t SaldoDeposit(Context& ctx, const std::string& kode);

// The credit allowance (`deposit_kredit` of reseller_log); 0 when none or not a number.
// Throws DatabaseError on database failure.
std::int32_t DepositKredit(Context& ctx, const std::string& kode);

// Charges the fee that the configuration row `kOde` carries: the deposit as locked loses it and
// the "1-cost" ledger row is written in the same transaction. A fee of 0, a missing row or a
// missing reseller writes nothing. A failure writes nothing (a deadlock or lock-wait timeout
// is tried again first) and one log line naming the reseller, the fee and the reason; inside
// a caller's transaction it is passed on instead.
void Biaya(Context& ctx, const std::string& KdRs, const std::string& kOde);

} // namespace qovrel
