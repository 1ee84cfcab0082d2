#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// The route of a request: the terminal's command template, ";;", the target suffix ("" or "@" + target),
// ";;", the terminal number. Without a usable terminal all three fields are empty (";;;;").
std::string SearchParsing(Context& ctx, const std::string& member, const std::string& kdProduk,
                          const std::string& tujuan);

// The route to the lowest-numbered "Voucher Fisik" terminal when a physical voucher of the product was
// given to the destination; "NC" otherwise.
std::string RuteFisik(Context& ctx, const std::string& kdProduk, const std::string& tujuan);

// The terminal list of the first active distribution key found in the reseller's area text; "NC" when none.
std::string TerminalArea(Context& ctx, const std::string& member);

// The terminal list for the request: by area, reseller, group, then destination prefix; "NC" when none.
std::string CariTerminalDistribusi(Context& ctx, const std::string& member, const std::string& tujuan);

// A terminal (as text) among every active, switched-on terminal of the product; "0" when none.
std::string TerminalAktifProduk(Context& ctx, const std::string& kdProduk);

// The list without "GSM SMS Module" and "Qovrel Bridge" terminals while the module filter is on; the whole
// list when nothing else is left.
std::string SaringModul(Context& ctx, const std::string& list);

// Policies choosing one terminal of a list (";"-separated; an entry "3(S10,S20,)" serves only the products
// named). Each returns the terminal as text, "" when no entry of the list can execute the product.
std::string RandomTerminalAlih(Context& ctx, const std::string& kdProduk, const std::string& terminal);
// Works through the priority levels (the process-wide ctx.rt.PrioritasTerminal moves on when its level
// has no candidate), then takes the least used candidate of today.
std::string PrioritasTerminal(Context& ctx, const std::string& kdProduk, const std::string& termPengalihan);
// The least used candidate of today: the first without a transaction of the product today, else the one
// with the fewest.
std::string PrioritasStokHabisRata(Context& ctx, const std::string& kdProduk, const std::string& termPengalihan);

} // namespace qovrel
