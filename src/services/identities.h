#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// A reseller's sender identities: adding, removing and replacing them by message.

// True when `hp` names the identity `number` the request came from: `number` holds `hp` without
// its first character, in any letter case.
bool isOwnIdentity(const std::string& number, const std::string& hp);

// The refusal of a request that would remove or replace the requester's own identity.
std::string nomerSendiriDitolak(const std::string& hp);

// True when the reseller already has as many identities as "LimitHp" of opcode.ini allows (0: no
// limit). An unreadable limit counts as no limit, with one log line.
bool BatasHPTercapai(Context& ctx, const std::string& member);

// Adds the identity `hp` to `member`, or removes the one after a leading "del" (any letter case),
// answering to `number`.
void TambahHP(Context& ctx, const std::string& member, const std::string& number, const std::string& hp);

// Replaces the member's identity `hpLama` by `hpBaru`, answering to `number`.
void GantiHP(Context& ctx, const std::string& member, const std::string& number, const std::string& hpLama,
             const std::string& hpBaru);

} // namespace qovrel
