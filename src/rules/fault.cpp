/*
 * Ends a request that hit a fault. It queues the fault reply, using kFaultReplyDefault when the
 * configured one is blank, then writes one log line with the member, number, masked text, reason
 * and reply outcome.
 */
#include "rules/fault.h"

#include "foundation/config_values.h"
#include "foundation/db/database_error.h"
#include "foundation/text.h"
#include "rules/reply.h"

namespace qovrel {

void endRequestOnFault(Context& ctx, const std::string& member, const std::string& number,
                       const std::string& maskedText, const std::exception& fault) noexcept {
    std::string outcome;
    try {
        std::string text = trim(Balasan(ctx, kFaultReplyKode));
        if (text.empty()) text = kFaultReplyDefault;
        text = fillTemplate(text, {{"<pesan>", maskedText}, {"<datetime>", ctx.now()}});
        // A failed reply is recorded in the log line instead of escaping, since the function is
        // noexcept.
        outcome = KirimBalasan(ctx, number, text, ctx.rt.NomorTerminal) ? "balasan diantrikan" : "tanpa balasan";
    } catch (const std::exception& e) {
        outcome = std::string("balasan gagal: ") + e.what();
    }
    std::string reason = fault.what();
    // A DatabaseError adds its statement in brackets when it has one.
    if (const auto* db = dynamic_cast<const DatabaseError*>(&fault); db && !db->statement().empty())
        reason += " [" + db->statement() + "]";
    try {
        ctx.log("GANGGUAN DATABASE " + member + " " + number + " [" + maskedText + "] " + reason + "; " + outcome);
    } catch (...) {
        // Nowhere left to say it.
    }
}

} // namespace qovrel
