/*
 * Refuses a request from a reseller marked inactive and queues the "ResellerInaktif" reply with
 * the current time filled in.
 */
#include "rules/reseller_status.h"

#include "foundation/config_values.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/text.h"
#include "rules/reply.h"

namespace qovrel {

bool CekResellerAktif(Context& ctx, const std::string& number, const std::string& member) {
    const auto status = ResellerTable(ctx.db).status(member);
    // Only a status of exactly 0 refuses; a missing row or any other status passes.
    if (!status || *status != 0) return true;
    const std::string text = replaceAll(Balasan(ctx, "ResellerInaktif"), "<datetime>", WaktuSekarang(ctx));
    KirimBalasan(ctx, number, text, ctx.rt.NomorTerminal);
    return false;
}

} // namespace qovrel
