#pragma once

#include "foundation/context.h"
#include "rules/day_range.h"

#include <string>

namespace qovrel {

// A reseller's bookings of one day, read from the reporting table `transaksi_`. The day is kept
// in `range` between SetRentang and the query that uses it (both texts empty before the first
// day was set).

// Sets `range` to the day `interval` whole days before today ("0" today), or to the last day of the
// previous month when `interval` is empty. Anything but a whole number leaves `range` as it stood,
// with one log line.
void SetRentang(Context& ctx, RentangHari& range, const std::string& interval);

// One page of the day's product transactions ("trx" + page, 7 a page) or deposit transfers
// ("saldo" + page, 9 a page) of `kode`, answered to `number`. Only the requester's own code or a
// downline's is answered. `kind` is lower-cased in place.
void CekDetailTransaksi(Context& ctx, RentangHari& range, const std::string& number, const std::string& kode,
                        const std::string& interval, std::string& kind);

// The latest transaction of `member` to the destination in word 1 of `text` ("dest" or
// "dest@interval"), answered to `number`.
void CariTransaksiTujuan(Context& ctx, RentangHari& range, const std::string& number, const std::string& member,
                         const std::string& text);

} // namespace qovrel
