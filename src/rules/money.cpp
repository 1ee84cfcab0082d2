#include "rules/money.h"

#include <stdexcept>

namespace qovrel {

std::int64_t wholeAmount(std::string_view, std::string_view) { throw std::logic_error("wholeAmount"); }
std::int64_t leadingAmount(std::string_view) { return 0; }
std::int32_t toInt32(std::int64_t v, std::string_view) { return static_cast<std::int32_t>(v); }
std::int16_t toInt16(std::int64_t v, std::string_view) { return static_cast<std::int16_t>(v); }
std::int32_t add32(std::int32_t a, std::int32_t b, std::string_view) { return a + b; }
std::int32_t sub32(std::int32_t a, std::int32_t b, std::string_view) { return a - b; }
std::int16_t add16(std::int16_t a, std::int16_t b, std::string_view) { return static_cast<std::int16_t>(a + b); }

DepositMove moveDeposit(Context&, const std::string&, const DepositRule&, const DepositRows&) { return {}; }
DepositMove moveDepositBy(Context&, const std::string&, std::int64_t, const DepositRows&) { return {}; }
bool LockedDeposits::has(const std::string&) const { return false; }
std::int32_t LockedDeposits::balance(const std::string&) const { return 0; }
void LockedDeposits::set(const std::string&, std::int64_t) {}
bool moveDeposits(Context&, std::vector<std::string>, const std::function<bool(LockedDeposits&)>&) { return false; }

} // namespace qovrel
