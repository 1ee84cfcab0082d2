#pragma once

#include "foundation/context.h"
#include "services/account_services.h"

namespace qovrel {

// The account commands this terminal answers. Commands not overridden here keep the
// interface's default: no reply.
class AccountCommands final : public AccountServices {
public:
    explicit AccountCommands(Context& ctx) : ctx_(ctx) {}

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
    void SmsBukopinOK(const std::string& member, const std::string& number, const std::string& kode,
                      int terminal) override;
    void SmsBukopinBATAL(const std::string& member, const std::string& number, const std::string& kode) override;

private:
    Context& ctx_;
};

} // namespace qovrel
