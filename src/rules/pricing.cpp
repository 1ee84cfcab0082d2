#include "rules/pricing.h"

namespace qovrel {

std::string clsHarga::GetHargaProduk(const std::string&, const std::string&) { return {}; }
std::string CekHrg(Context&, const std::string&, const std::string&) { return {}; }
std::int32_t HargaJualProduk(Context&, const std::string&) { return 0; }

} // namespace qovrel
