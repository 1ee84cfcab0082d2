#pragma once

#include "foundation/context.h"
#include "rules/money.h"
#include "services/after_commit.h"

#include <cstdint>
#include <string>

namespace qovrel {

// The reseller's accumulated rebate (the rebate account of `rekening`) cashed into its deposit, and
// its personal promotion text.

// Rebate cash-out requested by `KdRs` from `NoHP`; the PIN is the last word of `Text`. Allowed only
// without debt. Deposit, the closing rebate row and the "POST" row change in one transaction from
// the locked values, so one rebate is paid once. Throws on database failure (nothing changed).
void PencairanRebat(Context& ctx, const std::string& NoHP, const std::string& KdRs, const std::string& Text);

// The move itself, inside the cash-out's transaction (`locks` holds KdRs): raises the deposit by
// `bonus`, closes the rebate account and writes the "POST" row; the answer and the "error" log line
// go to `after`.
void AkumulasiBonus(Context& ctx, LockedDeposits& locks, const std::string& NoHP, const std::string& KdRs,
                    std::int64_t bonus, AfterCommit& after);
// The closing row of the rebate account: `bonus` debited, balance 0.
void TutupRekeningRebat(Context& ctx, const std::string& KdRs, std::int64_t bonus);

// Stores (or with "OFF" in the text, switches off) the promotion text of `KdRs`: `Text` without the
// keyword and without its last word, the PIN. Answers `NoHP`. Throws on database failure.
void FiturPromo(Context& ctx, const std::string& NoHP, const std::string& KdRs, const std::string& Text,
                const std::string& Keyword);

// The text with the first letter of every blank-separated word in upper case, every other letter
// in lower case.
std::string HurufJudul(const std::string& text);

} // namespace qovrel
