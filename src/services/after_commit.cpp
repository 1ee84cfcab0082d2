/*
 * Delivers the stored replies through this terminal's number, then the log lines; an unnamed line
 * goes to the terminal's own log.
 */
#include "services/after_commit.h"

#include "rules/reply.h"

namespace qovrel {

void AfterCommit::run(Context& ctx) const {
    for (const auto& [recipient, text] : replies_) KirimBalasan(ctx, recipient, text, ctx.rt.NomorTerminal);
    for (const auto& [name, text] : logs_) {
        if (name.empty()) ctx.log(text);
        else ctx.logTo(name, text);
    }
}

} // namespace qovrel
