/*
 * Factories that return the concrete purchase processor and account commands behind their
 * interface types, each built on the given context.
 */
#include "link/processors.h"

#include "processing/purchase.h"
#include "services/account_commands.h"

namespace qovrel {

std::unique_ptr<PurchaseHandlers> makePurchaseHandlers(Context& ctx) { return std::make_unique<PurchaseProcessor>(ctx); }

std::unique_ptr<AccountServices> makeAccountServices(Context& ctx) { return std::make_unique<AccountCommands>(ctx); }

} // namespace qovrel
