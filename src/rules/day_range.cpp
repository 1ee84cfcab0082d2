/*
 * Today's inclusive bounds: the clock's date with the day's first and last second.
 */
#include "rules/day_range.h"

namespace qovrel {

RentangHari SetRentangHariIni(const Context& ctx) {
    const std::string today = formatDate(ctx.clock.now());
    return {today + " 00:00:00", today + " 23:59:59"};
}

} // namespace qovrel
