#include "services/account_commands.h"

#include "services/balance.h"

namespace qovrel {

void AccountCommands::CekSaldo(const std::string& number, const std::string& member, const std::string& kodeReseller) {
    CekSaldoReseller(ctx_, number, member, kodeReseller);
}

} // namespace qovrel
