#include "rules/deposit.h"

namespace qovrel {

std::string Deposit(Context&, const std::string&) { return {}; }
void UpdateDeposit(Context&, const std::string&, const std::string&) {}
std::int32_t JurnalKredit(Context&, const std::string&) { return 0; }
std::int32_t SaldoDeposit(Context&, const std::string&) { return 0; }
std::int32_t DepositKredit(Context&, const std::string&) { return 0; }
void Biaya(Context&, const std::string&, const std::string&) {}
void LPinReseller(const std::string&) {}
void LKdReseller(const std::string&) {}
void LNumber(const std::string&) {}
PinChange PinChangeState() { return {}; }

} // namespace qovrel
