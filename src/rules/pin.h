#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// True when `pin` is the reseller's PIN (blanks around and letter case ignored). Otherwise the
// "UserTidakDikenal" reply is queued for `number`, its fee charged, and false returned.
// A reseller without a row, or without a stored PIN, never passes. Throws on database failure.
bool PinReseller(Context& ctx, const std::string& reseller, const std::string& number, const std::string& pin);

// A PIN change: the new PIN, whose it is and who gets the confirmation.
struct PinChange {
    std::string LPinReseller; // new PIN
    std::string LKdReseller;  // reseller code
    std::string LNumber;      // identity that receives the confirmation
};

// When `nilai`: writes the new PIN and queues the "dllPin" confirmation for change.LNumber.
// Throws on database failure.
void UpdatePin(Context& ctx, const PinChange& change, bool nilai);

} // namespace qovrel
