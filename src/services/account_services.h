#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// The handlers of the account commands that the entry and the dispatcher call. Every member
// has a default that does nothing (no reply), which is what a terminal without that command
// does; the services layer overrides the ones it provides. The dispatcher has already tested
// the PIN where the command carries one at a fixed place. A handler may throw: the dispatcher
// logs the failure and the request is still recorded.
class AccountServices {
public:
    virtual ~AccountServices() = default;

    // Self-registration by an identity that is not registered yet.
    virtual void RegistrasiReseller(const std::string& /*number*/, const std::string& /*text*/) {}
    // Registration of a downline by its upline (PIN tested by the handler).
    virtual void RegistrasiResellerAdmin(const std::string& /*member*/, const std::string& /*number*/,
                                         const std::string& /*text*/, int /*terminal*/) {}
    // Customer-service complaint ("K ..."); the text comes lower-cased. True when a canned answer matched.
    virtual bool Keluhan(const std::string& /*number*/, const std::string& /*member*/, const std::string& /*text*/) {
        return false;
    }
    // Terminal stock command.
    virtual void StokTerminal(const std::string& /*number*/, const std::string& /*text*/) {}
    // Balance reply for the reseller `kodeReseller`, sent to `number`; `member` is the sender's own
    // code (the handler decides whose balance the sender may see).
    virtual void CekSaldo(const std::string& /*number*/, const std::string& /*member*/,
                          const std::string& /*kodeReseller*/) {}
    // Deposit transfer (PIN already tested).
    virtual void TambahDeposit(const std::string& /*member*/, const std::string& /*number*/,
                               const std::string& /*tujuan*/, const std::string& /*jumlah*/, int /*terminal*/) {}
    // Group price setting (PIN tested by the handler).
    virtual void SetHarga(const std::string& /*member*/, const std::string& /*number*/, const std::string& /*text*/,
                          int /*terminal*/) {}
    // Price list text for an operator or product code; nullopt when this terminal has no price list.
    virtual std::optional<std::string> CekHarga2(const std::string& /*member*/, const std::string& /*kodeOpr*/) {
        return std::nullopt;
    }
    virtual void UbahStatusReseller(const std::string& /*number*/, const std::string& /*kode*/,
                                    std::uint8_t /*status*/, int /*terminal*/) {}
    // Adds an identity (or removes one given as "del" + identity).
    virtual void TambahHP(const std::string& /*member*/, const std::string& /*number*/, const std::string& /*hp*/) {}
    virtual void GantiHP(const std::string& /*member*/, const std::string& /*number*/, const std::string& /*hpLama*/,
                         const std::string& /*hpBaru*/) {}
    virtual void PesanTiketDeposit(const std::string& /*member*/, const std::string& /*number*/,
                                   std::int32_t /*jumlah*/) {}
    virtual void KonfirmasiTiketGagal(const std::string& /*member*/, const std::string& /*number*/,
                                      const std::string& /*item*/, std::int32_t /*jumlah*/) {}
    virtual void CekDetailTransaksi(const std::string& /*number*/, const std::string& /*kode*/,
                                    const std::string& /*interval*/, const std::string& /*kind*/) {}
    // Electricity bill payment (PIN tested by the handler).
    virtual void BayarTagihanPLN(const std::string& /*member*/, const std::string& /*number*/,
                                 const std::string& /*text*/, int /*terminal*/) {}
    // The latest transaction to one destination.
    virtual void CariTransaksiTujuan(const std::string& /*number*/, const std::string& /*member*/,
                                     const std::string& /*text*/) {}
    // Rebate cash-out (PIN tested by the handler).
    virtual void PencairanRebat(const std::string& /*number*/, const std::string& /*member*/,
                                const std::string& /*text*/) {}
    // Personal promotion text (PIN tested by the handler).
    virtual void FiturPromo(const std::string& /*number*/, const std::string& /*member*/, const std::string& /*text*/,
                            const std::string& /*keyword*/) {}
    virtual void SmsBukopinOK(const std::string& /*member*/, const std::string& /*number*/, const std::string& /*kode*/,
                              int /*terminal*/) {}
    virtual void SmsBukopinBATAL(const std::string& /*member*/, const std::string& /*number*/,
                                 const std::string& /*kode*/) {}
    virtual void TampilInfoReseller(const std::string& /*kode*/, const std::string& /*number*/, int /*terminal*/) {}
    // Cash points into deposit; jumlah "NC" when none was given.
    virtual void SistemPoin(const std::string& /*number*/, const std::string& /*member*/,
                            const std::string& /*jumlah*/) {}
    // Give points; jumlah "NC" when none was given.
    virtual void JualPoin(const std::string& /*number*/, const std::string& /*member*/, const std::string& /*tujuan*/,
                          const std::string& /*jumlah*/) {}
};

// A terminal without account commands: every handler does nothing.
class NoAccountServices final : public AccountServices {};

} // namespace qovrel
