/*
 * Tests whether a reseller can still pay for a new purchase. ExecuteLimitSaldo adds deposit and
 * credit, prices the product through CekHrg, adds the cost of queued jobs and, when
 * rt.potongDepositDiAwal is 0, the waiting transactions. It then compares after taking off
 * rt.LimitDeposit. AmbilTrxTunggu reads the companion table first and drops to the ledger through
 * AmbilTrxTungguUtama on any failure.
 */
#include "rules/credit_limit.h"

#include "foundation/config_values.h"
#include "foundation/db/value.h"
#include "foundation/gateways/job_quenue_table.h"
#include "foundation/gateways/transaksi_table.h"
#include "foundation/text.h"
#include "rules/deposit.h"
#include "rules/money.h"
#include "foundation/db/database_error.h"
#include "rules/pricing.h"
#include "rules/reply.h"

#include <stdexcept>

namespace qovrel {

// An empty sum is turned into an exception so that it takes the same path as a failed read: the
// ledger total from AmbilTrxTungguUtama.
std::int32_t AmbilTrxTunggu(Context& ctx, const std::string& KdReseller) {
    try {
        const auto sum = TransaksiTable(ctx.db).sumMenungguCompanion(KdReseller);
        if (!sum) throw std::runtime_error("empty sum");
        return amount32(*sum, "sum(harga_beli)");
    } catch (const std::exception&) {
        return AmbilTrxTungguUtama(ctx, KdReseller);
    }
}

std::int32_t AmbilTrxTungguUtama(Context& ctx, const std::string& kode) {
    try {
        const auto sum = TransaksiTable(ctx.db).sumMenunggu(kode);
        return sum ? amount32(*sum, "sum(harga_beli)") : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::string ProdukAntrian(Context& ctx, const std::string& kode) {
    try {
        std::string joined;
        bool first = true;
        // The first flag puts the separator only between codes: codes A and B give "A|B", no
        // queued jobs give an empty string, unlike the "NC" of a failure.
        for (const std::string& code : JobQuenueTable(ctx.db).kodeProdukOfReseller(kode)) {
            if (!first) joined += '|';
            joined += code;
            first = false;
        }
        return joined;
    } catch (const std::exception&) {
        return "NC";
    }
}

std::string NilaiAntrian(Context& ctx, const std::string& kode) {
    // An open-denomination job costs its nominal on top of the product's price; a query per job
    // made every purchase slower the longer the reseller's queue grew.
    return std::to_string(toInt32(JobQuenueTable(ctx.db).nilaiAntrian(kode), "nilai antrian"));
}

bool ExecuteLimitSaldo(Context& ctx, const std::string& KdProduk, const std::string& KdReseller,
                       const std::string& noTuj, const std::string& TargetTuj, const std::string& Terminal,
                       std::int64_t HrgJualUnit) {
    // What the error reply and the log line show: the values reached before the failure.
    std::int64_t available = 0;
    std::int64_t total = 0;
    try {
        std::int32_t avail = add32(SaldoDeposit(ctx, KdReseller), DepositKredit(ctx, KdReseller), "deposit + kredit");
        available = avail;

        const std::string priceText = CekHrg(ctx, KdReseller, KdProduk);
        // A non-numeric price is raised as invalid_argument and ends in the error reply, with
        // total still 0 in the shown figures.
        if (!isWholeNumber(priceText)) throw std::invalid_argument("harga '" + priceText + "' is not a number");
        std::int32_t price = amount32(priceText, "harga");
        if (HrgJualUnit > 0) price = add32(price, toInt32(HrgJualUnit, "nominal"), "harga + nominal");

        std::int32_t waiting = amount32(NilaiAntrian(ctx, KdReseller), "antrian");
        // Waiting transactions count only while rt.potongDepositDiAwal is 0; when it is set, a
        // waiting price leaves the deposit as it is recorded (as CatatTrxBelumDiketahui does), so
        // adding it would count it twice.
        if (ctx.rt.potongDepositDiAwal == 0)
            waiting = add32(waiting, AmbilTrxTunggu(ctx, KdReseller), "antrian + transaksi menunggu");

        const std::int32_t tot = add32(price, waiting, "harga + menunggu");
        total = tot;
        // The reserve is taken off after the total is known. Example: deposit 50000, credit 0,
        // limit 10000, price 20000 and waiting 15000 give 40000 against 35000, which passes; a
        // price of 30000 gives 45000 and is refused.
        avail = sub32(avail, ctx.rt.LimitDeposit, "deposit - limit");
        available = avail;

        const std::string note =
            waiting == 0 ? std::string() : "(Transaksi STATUS Pending Rp." + std::to_string(waiting) + ")";
        // The comparison is strict: a balance exactly equal to the total is refused.
        if (avail > tot) return false;

        // Adding the reserve back shows deposit plus credit in the reply, not the reduced figure
        // compared above.
        const std::int32_t shown = add32(avail, ctx.rt.LimitDeposit, "deposit + kredit");
        const std::string text = fillTemplate(Balasan(ctx, "DepositTidakCukup"),
                                              {{"<tujuan>", TargetTuj},
                                               {"<produk>", KdProduk},
                                               {"<harga>", std::to_string(price)},
                                               {"<limitdeposit>", std::to_string(ctx.rt.LimitDeposit)},
                                               {"<deposit>", std::to_string(shown)},
                                               {"<datetime>", ctx.now()},
                                               {"<menunggu>", note}});
        KirimBalasan(ctx, noTuj, text, ctx.rt.NomorTerminal);
        return true;
    } catch (const DatabaseError&) {
        throw; // the request's entry answers a fault
    } catch (const std::exception& e) {
        // Shows how far the check got: after a bad price, "50000<=0" means deposit plus credit was
        // read but no total was reached.
        const std::string reached = std::to_string(available) + "<=" + std::to_string(total);
        try {
            KirimBalasan(ctx, noTuj, reached + " Maaf Error Prosessing System ,Silahkan Hub CS kami",
                         ctx.rt.NomorTerminal);
        } catch (const std::exception&) {
            // The refusal stands even when its reply cannot be queued; the log line says why.
        }
        ctx.logTo("Terminal #" + Terminal, reached + e.what());
        return true;
    }
}

} // namespace qovrel
