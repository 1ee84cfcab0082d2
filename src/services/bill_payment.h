#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// Bills and prepaid electricity tokens paid for a reseller's customers.

// A bill payment: the request items are named by the "BayarTagihanPln" format (product, customer
// id, amount, PIN, buyer phone). The amount must cover the bill total a terminal looked up
// (GetHrgPLN); it leaves the deposit, from the locked balance, in the same transaction as the
// queued administration-fee job, its inbox row and its ledger row. Every refusal is one reply to
// `NoHP`. A database failure propagates to the caller.
void BayarTagihanPLN(Context& ctx, const std::string& KdRs, const std::string& NoHP, const std::string& Text,
                     int Terminal);

// True when the text has the shape of a token request: "<meter> <nominal> <buyer phone|token>
// <pin>", the meter at least 10 characters and not a phone number ("08", "+6") or an "isi" request,
// the buyer at least 10 characters or the word "token".
bool PermintaanToken(const std::string& Text);

// A token request is queued like a purchase of product "PLN" + nominal for the meter. False when
// the text is not one (nothing happens); true once it is, whatever the outcome. A database
// failure propagates to the caller; any other failure ends the request with one log line.
bool TokenPLN(Context& ctx, const std::string& Member, const std::string& Number, const std::string& Text,
              int Terminal);

// Records the buyer's phone for a customer number (unless the buyer is given as "token"). A
// failure is logged and otherwise ignored: the payment does not depend on it.
void SMSBuyer(Context& ctx, const std::string& NoPLN, const std::string& NoHpPembeli);

// The bill total of the newest inquiry row for the customer id (by msisdn or trx_id); 0 when there
// is none or when its leading number is not a sound amount (not above 0, or beyond 32 bits).
std::int32_t GetHrgPLN(Context& ctx, const std::string& id);

// The administration-fee product of a bill's product item.
std::string ProdukAdminTagihan(Context& ctx, const std::string& produk);

} // namespace qovrel
