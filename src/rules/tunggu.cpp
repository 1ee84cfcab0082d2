/*
 * Waits in whole-second ticks while yielding to the event loop. A negative count waits zero
 * seconds, yet the loop always yields at least once.
 */
#include "rules/tunggu.h"

#include <cstdint>

namespace qovrel {

void Tunggu(Context& ctx, int seconds) {
    const std::uint64_t end = ctx.clock.tickMs() / 1000 + static_cast<std::uint64_t>(seconds < 0 ? 0 : seconds);
    do {
        ctx.pump.yield();
    } while (ctx.clock.tickMs() / 1000 < end);
}

} // namespace qovrel
