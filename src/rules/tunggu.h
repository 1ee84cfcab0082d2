#pragma once

#include "foundation/context.h"

namespace qovrel {

// Waits until the tick counter, in whole seconds, reaches its value now plus `seconds`, handing
// control to the event loop on every pass so that timers and link events keep running.
void Tunggu(Context& ctx, int seconds);

} // namespace qovrel
