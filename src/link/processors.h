#pragma once

#include "foundation/context.h"
#include "services/account_services.h"
#include "processing/purchase_handlers.h"

#include <memory>

namespace qovrel {

// The purchase forms and account commands the terminal's message processor hands over to.
std::unique_ptr<PurchaseHandlers> makePurchaseHandlers(Context& ctx);
std::unique_ptr<AccountServices> makeAccountServices(Context& ctx);

} // namespace qovrel
