#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// What a reseller has already committed, and the test of deposit plus credit against it.

// Sum of the prices of the reseller's waiting (status 2) transactions in the reporting
// companion table; falls back to AmbilTrxTungguUtama when that cannot be read or is empty.
std::int32_t AmbilTrxTunggu(Context& ctx, const std::string& KdReseller);

// The same sum from the ledger itself; 0 on any failure or when empty.
std::int32_t AmbilTrxTungguUtama(Context& ctx, const std::string& kode);

// Product codes of the reseller's queued jobs joined with "|"; "NC" on failure.
std::string ProdukAntrian(Context& ctx, const std::string& kode);

// What the queued jobs will cost, as decimal digits: each at its product's base price plus its
// nominal (open denomination). Throws on database failure and on a total outside 32 bits.
std::string NilaiAntrian(Context& ctx, const std::string& kode);

// True when the reseller cannot pay product `KdProduk` (plus `HrgJualUnit` for an open-amount
// product) from deposit plus credit, less the limit reserve, after everything already waiting;
// the "DepositTidakCukup" reply is then queued for `noTuj`. Any failure (no price, no reseller,
// database) also refuses, with the error reply and one log line in the log of "Terminal #" +
// `Terminal`. False means the request may go on; nothing is sent.
bool ExecuteLimitSaldo(Context& ctx, const std::string& KdProduk, const std::string& KdReseller,
                       const std::string& noTuj, const std::string& TargetTuj, const std::string& Terminal,
                       std::int64_t HrgJualUnit = 0);

} // namespace qovrel
