#include "rules/credit_limit.h"

namespace qovrel {

std::int32_t AmbilTrxTunggu(Context&, const std::string&) { return 0; }
std::int32_t AmbilTrxTungguUtama(Context&, const std::string&) { return 0; }
std::string ProdukAntrian(Context&, const std::string&) { return "NC"; }
std::string NilaiAntrian(Context&, const std::string&) { return "0"; }
bool ExecuteLimitSaldo(Context&, const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&, std::int64_t) {
    return true;
}

} // namespace qovrel
