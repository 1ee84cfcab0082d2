#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// Messages of the bank payment channel about a reseller's waiting payment (a status '2' ledger row
// "bkpn-<code>" of today).

// Confirmation: queues the administrative product "BKPN-ADMIN" for the payment code through the
// purchase checks; without a waiting payment only the "JawabanSmsBukopinOK" template answers.
void SmsBukopinOK(Context& ctx, const std::string& Member, const std::string& Number, const std::string& Kode,
                  int Terminal);

// Cancellation: the waiting payment becomes failed and, when the deposit was taken at the start
// of transactions, its amount goes back onto the current deposit, in one transaction with the
// row checked and locked: a payment is cancelled once. Throws on database failure.
void SmsBukopinBATAL(Context& ctx, const std::string& Member, const std::string& Number, const std::string& Kode);

} // namespace qovrel
