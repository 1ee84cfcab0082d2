#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// A reseller's points (the `hit` counter of its reseller_log row): cashed into deposit at a
// configured value per point once a threshold is reached, or given to another reseller.

// Cashes `Jumlah` points ("NC": all of them) of `KdRs` into its deposit and answers `NoHP`. Points,
// deposit and the "POIN" row change in one transaction from the locked values. Throws on database
// failure (nothing changed).
void SistemPoin(Context& ctx, const std::string& NoHP, const std::string& KdRs, const std::string& Jumlah);

// Gives `Jumlah` points ("NC": all of them) of `KdRs` to the reseller of identity `Tujuan` (at least
// 100); answers both. Both counters and the "JUALPOIN" row change in one transaction. Throws on
// database failure (nothing changed).
void JualPoin(Context& ctx, const std::string& NoHP, const std::string& KdRs, const std::string& Tujuan,
              const std::string& Jumlah);

// The points from which a cash-out is allowed ('LevelPoinYangBisaCair', level 10): 0 without a
// row, 1000000 when the value is no whole number. Throws on database failure.
std::int64_t LevelPoinYangBisaCair(Context& ctx);
// The rupiah value of one point ('NilaiPerPoin', level 10): 0 without a row, 1 when the value is
// no whole number. Throws on database failure.
std::int64_t NilaiPerPoin(Context& ctx);

} // namespace qovrel
