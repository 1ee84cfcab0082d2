#include "services/account_commands.h"

#include "rules/group_prices.h"
#include "rules/stock_command.h"
#include "services/balance.h"

namespace qovrel {

void AccountCommands::CekSaldo(const std::string& number, const std::string& member, const std::string& kodeReseller) {
    CekSaldoReseller(ctx_, number, member, kodeReseller);
}

void AccountCommands::SetHarga(const std::string& member, const std::string& number, const std::string& text,
                               int terminal) {
    qovrel::SetHarga(ctx_, member, number, text, terminal);
}

void AccountCommands::StokTerminal(const std::string& number, const std::string& text) {
    qovrel::StokTerminal(ctx_, number, text);
}

} // namespace qovrel
