#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// Checks on a product before a request becomes a job. Each refusal queues its own reply for
// `number`; a database failure ends the check as a refusal without reply (one log line).

// True when the product is open (status 1, or no product row). Otherwise the
// "PembatalanTransaksi" reply, marked "(PRODUK GANGGUAN) " or "(PRODUK CLOSE) ", is queued.
bool CekSTS(Context& ctx, const std::string& kdRs, const std::string& number, const std::string& kdProduk,
            const std::string& tujuan);

// True when the reseller's group may not buy the product (only while the group rule is switched on
// and the reseller is subject to it).
bool JualProdukKelompok(Context& ctx, const std::string& kdRs, const std::string& number,
                        const std::string& kdProduk, const std::string& tuj);

// True when the product is inside today's offline window of the rule text rt.timeOfflineProduk.
bool OffLineProduk(Context& ctx, const std::string& kdProduk, const std::string& tujuan, const std::string& number);

// The product code serving a number prefix: the prefix's stem followed by the nominal; "" when none.
std::string Kode_Produk(Context& ctx, const std::string& hlr, const std::string& nominal);

} // namespace qovrel
