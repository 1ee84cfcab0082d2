#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// The price list of one operator for a reseller: "code=price;code=price..." with the reseller's
// own price of every product of the operator that its group sells through an active terminal,
// cheapest first; when there is none, "Daftar Harga Dasar " and the operator's base prices; when
// the operator has no products, "Maaf Kode:(<operator>) Tidak Di Temukan hubungi customer service
// kami". Any other failure gives that text behind "ERROR: " (and one log line). A database
// failure propagates to the caller: it is not an answer about the operator.
std::string CekHarga2(Context& ctx, const std::string& KdReseller, const std::string& KodeOpr);

// The per-agent rebates along the reseller's upline chain, `level` steps, as decimal text ("0"
// when none). Throws on failure.
std::string RebatAgen(Context& ctx, const std::string& kelompok, const std::string& KdReseller, std::int64_t level);

// ", code=price" for every product of the operator, cheapest first, from the second character
// on; empty when the operator has no products. Throws on failure.
std::string HargaDasarOpr(Context& ctx, const std::string& KodeOpr);

} // namespace qovrel
