#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// The terminal stock command, "<keyword> <terminal> [<product> <on|off|amount>]": lists the stock
// counters of a terminal, switches a product of a terminal on or off, or sets its counter. One
// reply to `Number` through this terminal.
//
// Only senders entitled to manage terminals may use it: resellers whose status is 2 (master)
// or whose code is listed in Setting.ini [Software] TerminalManagers (codes separated by
// commas, semicolons or blanks; empty by default). Anyone else gets one refusal and nothing
// changes. A counter that is not a whole number, or a switch word that is neither on nor off, is
// refused with a reply. A command with fewer words than its form needs ends without reply.
// Database failures propagate to the caller.
void StokTerminal(Context& ctx, const std::string& Number, const std::string& Text);

} // namespace qovrel
