/*
 * Declares the concrete account-command handler, a final subclass of AccountServices. It overrides
 * each of the interface's handlers and forwards them to the services functions, together with a
 * Context it borrows. Apart from that reference it holds one RentangHari, which both
 * transaction-history commands receive. That range therefore persists between requests handled by
 * the same instance.
 */
#pragma once

#include "foundation/context.h"
#include "rules/day_range.h"
#include "services/account_services.h"

namespace qovrel {

// The account commands this terminal answers. Commands not overridden here keep the
// interface's default: no reply.
class AccountCommands final : public AccountServices {
public:
    // Stores a reference only, so the Context must outlive this object; the reference member also
    // makes the class not copy-assignable.
    explicit AccountCommands(Context& ctx) : ctx_(ctx) {}

    // member is the sender's code; the answer covers kodeReseller only when it is that code or a
    // downline of it.
    void CekSaldo(const std::string& number, const std::string& member, const std::string& kodeReseller) override;
    // Group prices and the stock command.
    void SetHarga(const std::string& member, const std::string& number, const std::string& text, int terminal) override;
    void StokTerminal(const std::string& number, const std::string& text) override;
    // Price list, bill payment.
    std::optional<std::string> CekHarga2(const std::string& member, const std::string& kodeOpr) override;
    void BayarTagihanPLN(const std::string& member, const std::string& number, const std::string& text,
                         int terminal) override;
    // Money-moving commands (services/transfer.h and its neighbours).
    void TambahDeposit(const std::string& member, const std::string& number, const std::string& tujuan,
                       const std::string& jumlah, int terminal) override;
    void SistemPoin(const std::string& number, const std::string& member, const std::string& jumlah) override;
    void JualPoin(const std::string& number, const std::string& member, const std::string& tujuan,
                  const std::string& jumlah) override;
    void PencairanRebat(const std::string& number, const std::string& member, const std::string& text) override;
    void FiturPromo(const std::string& number, const std::string& member, const std::string& text,
                    const std::string& keyword) override;
    void PesanTiketDeposit(const std::string& member, const std::string& number, std::int32_t jumlah) override;
    void KonfirmasiTiketGagal(const std::string& member, const std::string& number, const std::string& item,
                              std::int32_t jumlah) override;
    // The confirmation takes a terminal number; the cancellation below does not.
    void SmsBukopinOK(const std::string& member, const std::string& number, const std::string& kode,
                      int terminal) override;
    void SmsBukopinBATAL(const std::string& member, const std::string& number, const std::string& kode) override;

    void RegistrasiReseller(const std::string& number, const std::string& text) override;
    // Runs the registration with this object's price-setting and deposit-transfer steps supplied
    // as callbacks.
    void RegistrasiResellerAdmin(const std::string& member, const std::string& number, const std::string& text,
                                 int terminal) override;
    // Both this command and CariTransaksiTujuan receive rentang_.
    void CekDetailTransaksi(const std::string& number, const std::string& kode, const std::string& interval,
                            const std::string& kind) override;
    void CariTransaksiTujuan(const std::string& number, const std::string& member, const std::string& text) override;
    void TambahHP(const std::string& member, const std::string& number, const std::string& hp) override;
    void GantiHP(const std::string& member, const std::string& number, const std::string& hpLama,
                 const std::string& hpBaru) override;
    // The implementation ignores the terminal argument.
    void UbahStatusReseller(const std::string& number, const std::string& kode, std::uint8_t status,
                            int terminal) override;
    void TampilInfoReseller(const std::string& kode, const std::string& number, int terminal) override;
    // Besides CekHarga2, the only handler that returns something to the dispatcher.
    bool Keluhan(const std::string& number, const std::string& member, const std::string& text) override;

private:
    // Borrowed, never owned; every handler passes it on as the first argument.
    Context& ctx_;
    // The day of the last history query, kept for the next one.
    RentangHari rentang_;
};

} // namespace qovrel
