#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qovrel {

// Complaints to customer service ("K ..."): stored, forwarded to the administrator when
// "AutoAlih" is 1, answered from the canned answers when "AutoRespon" is 1; the same complaint
// is stored twice at most.

// Handles the complaint `text` (lower case) of `member` from `number`; true when a canned-answer
// keyword matched.
bool Keluhan(Context& ctx, const std::string& number, const std::string& member, const std::string& text);

// Number of complaints from `number` whose text begins with `text`.
std::int64_t JumlahKeluhan(Context& ctx, const std::string& number, const std::string& text);

// The keywords of the canned answers, in lower case, oldest first.
std::vector<std::string> DaftarKataKunciCS(Context& ctx);

// Sends each canned answer of `keyword` to `number` ("<localhost>" replaced by the "Ip" setting).
void JawabCS(Context& ctx, const std::string& number, const std::string& keyword);

} // namespace qovrel
