/*
 * Queues replies to resellers and looks up their identities and names. KirimBalasan maps a
 * reseller code to its first identity and picks the sending terminal, either the one given or the
 * one from the sender choice. It then inserts a reply job and counts it in the request trace. Most
 * lookups turn a failure into an empty string or "NC"; KodeResellerDariHP lets a database failure
 * through.
 */
#include "rules/reply.h"

#include "foundation/gateways/hp_reseller_table.h"
#include "foundation/gateways/job_quenue_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/db/value.h"
#include "foundation/text.h"
#include "rules/sender_choice.h"

namespace qovrel {

bool KirimBalasan(Context& ctx, const std::string& recipient, const std::string& text, int terminal) {
    // Single quotes become backticks in the stored text, so "it's" is queued as "it`s".
    const std::string pesan = replaceAll(text, "'", "`");
    std::string target = NomorHPReseller(ctx, recipient);
    // A recipient that is not a code with an identity is taken as the identity itself.
    if (target.empty()) target = recipient;

    int sender = terminal;
    // A "ReplayQovrel" pattern list means every reply goes through the sender choice.
    if (sender < 1 || !trim(ctx.rt.replayQovrel[0]).empty()) {
        const std::string chosen = clsAntriKecil(ctx).TSender(target);
        // Only a whole-number answer counts. Anything else, or a value above 32767 such as
        // "40000", leaves 0, and the reply is then refused below.
        const std::int64_t number = isWholeNumber(chosen) ? leadingNumber(chosen) : 0;
        sender = number <= 32767 ? static_cast<int>(number) : 0; // terminal numbers are 16-bit
    }
    if (sender < 1) {
        ctx.log("KirimBalasan tidak ada terminal pengirim untuk " + target);
        return false;
    }
    JobQuenueTable(ctx.db).insertReply(WaktuSekarang(ctx), target, pesan, sender);
    // The counter moves only after the insert succeeds. runPurchase restores it before each run,
    // so a rolled-back run is not counted.
    ++ctx.rt.request.repliesQueued;
    return true;
}

std::string WaktuSekarang(Context& ctx) { return ctx.now(); }

std::string NomorHPReseller(Context& ctx, const std::string& code) {
    try {
        return HpResellerTable(ctx.db).firstHp(code).value_or(std::string());
    } catch (const std::exception&) {
        return {};
    }
}

std::string DaftarHPReseller(Context& ctx, const std::string& code) {
    try {
        std::string out;
        int n = 0;
        for (const std::string& hp : HpResellerTable(ctx.db).hpOf(code)) {
            if (n > 0) out += ", ";
            // Two identities a and b give "1.a, 2.b".
            out += std::to_string(++n) + "." + hp;
        }
        return out;
    } catch (const std::exception&) {
        return {};
    }
}

std::string KodeResellerDariHP(Context& ctx, const std::string& identity) {
    // A failed lookup is passed on: taken as "NC" it would drop a member's request unanswered.
    return HpResellerTable(ctx.db).kodeReseller(replaceAll(identity, "+62", "0")).value_or("NC");
}

std::string NamaReseller(Context& ctx, const std::string& code) {
    try {
        return ResellerTable(ctx.db).nama(code).value_or("NC");
    } catch (const std::exception&) {
        return "NC";
    }
}

} // namespace qovrel
