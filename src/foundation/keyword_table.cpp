/*
 * Keywords are stored upper-cased so lookups ignore ASCII case. emplace refuses a second code for
 * an existing keyword, and that refusal becomes an exception rather than a replacement.
 */
#include "foundation/keyword_table.h"

#include "foundation/text.h"

#include <stdexcept>

namespace qovrel {

void KeywordTable::TambahKataKunci(const std::string& kode, const std::string& keyword) {
    if (keyword.empty()) throw std::invalid_argument("Invalid procedure call or argument");
    if (!items_.emplace(toUpper(keyword), kode).second)
        throw std::invalid_argument("This key is already associated with an element of this collection");
}

std::string KeywordTable::KodePerintah(std::string_view keyword) const {
    auto it = items_.find(toUpper(keyword));
    return it == items_.end() ? std::string("NC") : it->second;
}

} // namespace qovrel
