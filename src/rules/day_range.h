#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// Today's bounds as the family's queries compare them: both ends belong to the day.
struct RentangHari {
    std::string DayStart; // "yyyy-mm-dd 00:00:00"
    std::string DayEnd;   // "yyyy-mm-dd 23:59:59"
};

RentangHari SetRentangHariIni(const Context& ctx);

} // namespace qovrel
