#include "link/processors.h"

namespace qovrel {

std::unique_ptr<PurchaseHandlers> makePurchaseHandlers(Context&) { return std::make_unique<NoPurchaseHandlers>(); }

std::unique_ptr<AccountServices> makeAccountServices(Context&) { return std::make_unique<NoAccountServices>(); }

} // namespace qovrel
