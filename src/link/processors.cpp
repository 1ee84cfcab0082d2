#include "link/processors.h"

#include "processing/purchase.h"

namespace qovrel {

std::unique_ptr<PurchaseHandlers> makePurchaseHandlers(Context& ctx) { return std::make_unique<PurchaseProcessor>(ctx); }

std::unique_ptr<AccountServices> makeAccountServices(Context&) { return std::make_unique<NoAccountServices>(); }

} // namespace qovrel
