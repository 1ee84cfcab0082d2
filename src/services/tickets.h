#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// Deposit tickets: a reseller that tops up by bank transfer first orders a ticket whose amount is
// the requested amount plus the ticket's own id, so that each expected transfer differs.

// Orders a ticket of `Jumlah` for `KdRs` (PIN already tested), answering `NoHP`. Open until 20:59:59
// of the program's clock and from the 'LimitDepositDealer' amount on; open tickets of the reseller
// are listed first. The ticket's amount is set from the id its row received, in the same
// transaction as the insert. Throws on database failure.
void PesanTiketDeposit(Context& ctx, const std::string& KdRs, const std::string& NoHP, std::int32_t Jumlah);

// The answer to a ticket confirmation: the transfer has not been seen; nothing is written.
void KonfirmasiTiketGagal(Context& ctx, const std::string& KdRs, const std::string& NoHP, const std::string& Item,
                          std::int32_t Jumlah);

} // namespace qovrel
