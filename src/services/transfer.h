#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// Deposit moved from one reseller to another by request: a plain transfer, a transfer on credit
// (the target then owes it), the repayment of such a debt, or (where the installation enables its
// marker) a withdrawal from a downline. Every outcome is a reply.

// `KdRs` sends (its PIN already tested), `NoHP` is its identity, `Tujuan` the target's code or one
// of its identities, `Jumlah` the amount field as typed, `Terminal` the terminal of the request.
// The balances move, with their ledger and debt rows, in one database transaction from the locked
// values; replies are queued after it committed. A database failure throws (nothing moved).
void TambahDeposit(Context& ctx, const std::string& KdRs, const std::string& NoHP, const std::string& Tujuan,
                   const std::string& Jumlah, int Terminal);

// The withdrawal marker: the first letter, lower-cased, of the third "."-item of the
// 'TambahDeposit' command format; "N" (withdrawals off) without that row; "k" with one log line
// when the format has no third item. Throws on database failure.
std::string PenandaTarik(Context& ctx);

// The following run inside TambahDeposit's transaction and throw on database failure.

// True when the target already received `amount` from `sender` today.
bool CekDoubleTambahDeposit(Context& ctx, const std::string& sender, const std::string& target, std::int64_t amount);
// True when a repayment of exactly `amount` was recorded for the target today.
bool CekDoublePelunasan(Context& ctx, const std::string& target, std::int64_t amount);
// One debt journal row: a repayment when `debet` is not 0, else a new debt of `kredit`; the running
// debt is taken from the target's latest row (locked). Returns the debt after the row.
std::int64_t JurnalPiutang(Context& ctx, const std::string& kode, std::int64_t debet, std::int64_t kredit);

} // namespace qovrel
