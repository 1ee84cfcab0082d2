#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// Takes the next running transaction number (atomically, so two terminals never share one),
// replaces "<trxid>" in `Pesan` by it and queues the product job for terminal `Terminal` with
// trx_id number#NomorTerminal#Denom. Returns the number taken. Throws on database failure.
std::int64_t InsertQueue(Context& ctx, const std::string& KdProduk, const std::string& Tujuan, const std::string& Pesan,
                         const std::string& KdReseller, const std::string& HP, int Terminal, std::int64_t Denom);

// Stores `Nilai` as the last running number (setting it by hand; InsertQueue takes numbers
// atomically and does not use it). Throws on database failure.
void SimpanLastTrxId(Context& ctx, const std::string& Nilai);

} // namespace qovrel
