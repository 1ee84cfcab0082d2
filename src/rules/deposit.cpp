#include "rules/deposit.h"

#include "foundation/db/database_error.h"
#include "foundation/gateways/configuration_table.h"
#include "foundation/gateways/jurnal_piutang_table.h"
#include "foundation/gateways/reseller_log_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/text.h"
#include "rules/money.h"
#include "rules/records.h"


namespace qovrel {

std::string Deposit(Context& ctx, const std::string& KdReseller) {
    return ResellerTable(ctx.db).deposit(KdReseller).value_or(std::string());
}

void UpdateDeposit(Context& ctx, const std::string& Tambah, const std::string& KdReseller) {
    ResellerTable(ctx.db).setDeposit(KdReseller, Tambah);
}

std::int32_t JurnalKredit(Context& ctx, const std::string& KdRs) {
    const auto saldo = JurnalPiutangTable(ctx.db).latestSaldo(KdRs);
    return saldo ? amount32(*saldo, "saldo") : 0;
}

std::int32_t SaldoDeposit(Context& ctx, const std::string& kode) {
    try {
        const auto deposit = ResellerTable(ctx.db).deposit(kode);
        return deposit ? amount32(*deposit, "deposit") : 0;
    } catch (const DatabaseError&) {
        throw; // an unread balance is not a balance of 0: "saldo tidak cukup" would be a lie
    } catch (const std::exception&) {
        return 0;
    }
}

std::int32_t DepositKredit(Context& ctx, const std::string& kode) {
    try {
        const auto kredit = ResellerLogTable(ctx.db).depositKredit(kode);
        return kredit ? amount32(*kredit, "deposit_kredit") : 0;
    } catch (const DatabaseError&) {
        throw;
    } catch (const std::exception&) {
        return 0;
    }
}

void Biaya(Context& ctx, const std::string& KdRs, const std::string& kOde) {
    // Inside a caller's transaction a failure belongs to that transaction: it is passed on.
    const bool joined = ctx.db.inTransaction();
    std::string fee;
    try {
        const auto text = ConfigurationTable(ctx.db).biaya(kOde);
        // Most reply rows carry no fee at all (NULL).
        if (!text || trimView(*text).empty()) return;
        fee = trim(*text);
        const std::int32_t amount = amount32(*text, "biaya");
        if (amount <= 0) return;
        // The fee leaves the deposit as locked, and its ledger row commits with it. A reseller
        // without a row is charged nothing and gets no ledger row.
        moveDepositBy(ctx, KdRs, -static_cast<std::int64_t>(amount), [&](const DepositMove& move) {
            SimpanTransaksi(ctx, "1-cost", "-", "-", KdRs, "-", move.before, move.after, amount, 0,
                            ctx.rt.NomorTerminal, 1, "Biaya Administrasi " + kOde);
        });
    } catch (const std::exception& e) {
        if (joined) throw;
        // The reply the fee belongs to is already queued: the fee is not charged, and that is said once.
        ctx.log("Biaya " + kOde + " " + KdRs + " " + (fee.empty() ? "?" : fee) + " TIDAK TERPOTONG: " + e.what());
    }
}

} // namespace qovrel
