/*
 * Implements the account commands of AccountServices by forwarding each call's arguments, with the
 * Context held by reference, to the free function of the same name in the included services
 * headers. CekSaldo is the exception: it goes to CekSaldoReseller, which adds the check that the
 * asked code belongs to the sender or sits below it. The two transaction-history commands also
 * pass rentang_, the one piece of state kept between calls. Registration by an upline is given
 * this object's own price-setting and deposit-transfer steps to run.
 */
#include "services/account_commands.h"

#include "rules/group_prices.h"
#include "rules/stock_command.h"
#include "services/balance.h"
#include "services/bank_payment.h"
#include "services/bill_payment.h"
#include "services/complaints.h"
#include "services/history.h"
#include "services/identities.h"
#include "services/points.h"
#include "services/price_list.h"
#include "services/rebate.h"
#include "services/registration.h"
#include "services/reseller_status.h"
#include "services/tickets.h"
#include "services/transfer.h"

namespace qovrel {

// Goes through CekSaldoReseller rather than CekSaldo, so a code that is neither the sender's own
// nor one of its downlines gets the same not-found answer as an unknown code.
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

// Returns the price-list result unchanged; nullopt passes straight through to the caller.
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

void AccountCommands::SistemPoin(const std::string& number, const std::string& member, const std::string& jumlah) {
    qovrel::SistemPoin(ctx_, number, member, jumlah);
}

void AccountCommands::JualPoin(const std::string& number, const std::string& member, const std::string& tujuan,
                               const std::string& jumlah) {
    qovrel::JualPoin(ctx_, number, member, tujuan, jumlah);
}

void AccountCommands::PencairanRebat(const std::string& number, const std::string& member, const std::string& text) {
    qovrel::PencairanRebat(ctx_, number, member, text);
}

void AccountCommands::FiturPromo(const std::string& number, const std::string& member, const std::string& text,
                                 const std::string& keyword) {
    qovrel::FiturPromo(ctx_, number, member, text, keyword);
}

// jumlah arrives as a 32-bit number, unlike the string amounts of the transfer and point commands.
void AccountCommands::PesanTiketDeposit(const std::string& member, const std::string& number, std::int32_t jumlah) {
    qovrel::PesanTiketDeposit(ctx_, member, number, jumlah);
}

void AccountCommands::KonfirmasiTiketGagal(const std::string& member, const std::string& number,
                                           const std::string& item, std::int32_t jumlah) {
    qovrel::KonfirmasiTiketGagal(ctx_, member, number, item, jumlah);
}

void AccountCommands::SmsBukopinOK(const std::string& member, const std::string& number, const std::string& kode,
                                   int terminal) {
    qovrel::SmsBukopinOK(ctx_, member, number, kode, terminal);
}

// Unlike SmsBukopinOK, the cancellation takes no terminal number.
void AccountCommands::SmsBukopinBATAL(const std::string& member, const std::string& number, const std::string& kode) {
    qovrel::SmsBukopinBATAL(ctx_, member, number, kode);
}

// Takes no member code: the sender is known only by its number and the text.
void AccountCommands::RegistrasiReseller(const std::string& number, const std::string& text) {
    qovrel::RegistrasiReseller(ctx_, number, text);
}

void AccountCommands::RegistrasiResellerAdmin(const std::string& member, const std::string& number,
                                              const std::string& text, int terminal) {
    // The registration receives price setting and deposit transfer as callbacks in steps; each
    // calls the same free function that the SetHarga and TambahDeposit members call.
    RegistrasiAdminSteps steps;
    // The lambdas capture this to reach ctx_, so they must not be run after this object is
    // destroyed.
    steps.setHarga = [this](const std::string& m, const std::string& n, const std::string& t, int term) {
        qovrel::SetHarga(ctx_, m, n, t, term);
    };
    steps.tambahDeposit = [this](const std::string& m, const std::string& n, const std::string& tujuan,
                                 const std::string& jumlah, int term) {
        qovrel::TambahDeposit(ctx_, m, n, tujuan, jumlah, term);
    };
    qovrel::RegistrasiResellerAdmin(ctx_, member, number, text, terminal, steps);
}

void AccountCommands::CekDetailTransaksi(const std::string& number, const std::string& kode,
                                         const std::string& interval, const std::string& kind) {
    // Passes a local copy of kind, not the caller's string, together with rentang_.
    std::string k = kind;
    qovrel::CekDetailTransaksi(ctx_, rentang_, number, kode, interval, k);
}

void AccountCommands::CariTransaksiTujuan(const std::string& number, const std::string& member,
                                          const std::string& text) {
    // Receives the same rentang_ member as CekDetailTransaksi, so both history commands work on
    // one shared day range.
    qovrel::CariTransaksiTujuan(ctx_, rentang_, number, member, text);
}

void AccountCommands::TambahHP(const std::string& member, const std::string& number, const std::string& hp) {
    qovrel::TambahHP(ctx_, member, number, hp);
}

void AccountCommands::GantiHP(const std::string& member, const std::string& number, const std::string& hpLama,
                              const std::string& hpBaru) {
    qovrel::GantiHP(ctx_, member, number, hpLama, hpBaru);
}

// The terminal number is accepted to match the interface and is not passed on; status goes through
// as its 8-bit value.
void AccountCommands::UbahStatusReseller(const std::string& number, const std::string& kode, std::uint8_t status,
                                         int) {
    qovrel::UbahStatusReseller(ctx_, number, kode, status);
}

void AccountCommands::TampilInfoReseller(const std::string& kode, const std::string& number, int terminal) {
    qovrel::TampilInfoReseller(ctx_, kode, number, terminal);
}

// Returns the complaint handler's result unchanged: true only when a canned answer matched.
bool AccountCommands::Keluhan(const std::string& number, const std::string& member, const std::string& text) {
    return qovrel::Keluhan(ctx_, number, member, text);
}

} // namespace qovrel
