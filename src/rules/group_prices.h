#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// Group prices set by message: "<keyword> <target> <value> <pin>" sets the rebate of one of the
// sender's own downlines (when the target is a reseller) or of one product of the sender's group
// (when it is a product); "<keyword> <a> [<b> [<c>]] <pin>" sets the three rebates of every row
// of the sender's group at once (masters only). Level prices move with the rebates. Every outcome
// is one reply to `NoHP`, sent through terminal `Terminal`, and a successful change is charged the
// fee of "JawabanUpdateHargaKelompok".
//
// Other commands (an upline registering a downline with a rebate) call it with such a text of
// their own. A database failure is not answered here: it propagates to the caller. A whole-group
// change is written completely or not at all.
void SetHarga(Context& ctx, const std::string& KdRs, const std::string& NoHP, const std::string& Text, int Terminal);

// True when the text holds any letter a-z (either case).
bool AdaHuruf(const std::string& text);

} // namespace qovrel
