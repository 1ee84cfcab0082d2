#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qovrel {

// The command text of a job: the route's template with the destination and the reseller's tag filled in,
// followed by the target suffix. `denom` is given for the product form (it also fills "<idpelanggan>" and
// "<?denom>"); the keyword form passes none and gets the text trimmed.
std::string SusunJobText(const std::string& cmd, const std::string& suffix, const std::string& tujuan,
                         const std::string& n, std::optional<std::int64_t> denom);

} // namespace qovrel
