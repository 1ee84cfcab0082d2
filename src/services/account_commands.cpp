#include "services/account_commands.h"

#include "rules/group_prices.h"
#include "rules/stock_command.h"
#include "services/balance.h"
#include "services/bill_payment.h"
#include "services/price_list.h"
#include "services/transfer.h"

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

std::optional<std::string> AccountCommands::CekHarga2(const std::string& member, const std::string& kodeOpr) {
    return qovrel::CekHarga2(ctx_, member, kodeOpr);
}

void AccountCommands::BayarTagihanPLN(const std::string& member, const std::string& number, const std::string& text,
                                      int terminal) {
    qovrel::BayarTagihanPLN(ctx_, member, number, text, terminal);
}

void AccountCommands::TambahDeposit(const std::string& member, const std::string& number, const std::string& tujuan,
                                    const std::string& jumlah, int terminal) {
    qovrel::TambahDeposit(ctx_, member, number, tujuan, jumlah, terminal);
}

} // namespace qovrel
