/*
 * Turns an optional stored amount text into a number through amount32; a missing, blank or
 * unparseable value gives 0.
 */
#include "services/stored_amount.h"

#include "foundation/text.h"
#include "rules/money.h"

#include <stdexcept>

namespace qovrel {

std::int64_t storedAmount(const std::optional<std::string>& text) {
    if (!text || trimView(*text).empty()) return 0;
    try {
        return amount32(*text, "amount");
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

} // namespace qovrel
