#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// Builds the keyword table from the configuration rows; every failure is logged and skipped.
void getConfig(Context& ctx);

// The `parsing` of the first configuration row with this kode; empty when none (or on failure).
std::string Balasan(Context& ctx, const std::string& kode);

// The PIN-change keyword: the first "."-separated word of the "GantiPin" format.
std::string GGantiPin(Context& ctx);

// Loads the general information text into the runtime; keeps the old one when there is no row.
void InformasiUmum(Context& ctx);

// True when the "Terminal Center sebagai Sender" flag is 1.
bool TerminalCenterSebagaiSender(Context& ctx);

// A numeric configuration value read with Balasan (leading number, 0 when none).
long long BalasanAngka(Context& ctx, const std::string& kode);

} // namespace qovrel
