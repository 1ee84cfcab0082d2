#include "rules/purchase_guard.h"

#include "foundation/gateways/configuration_table.h"
#include "rules/money.h"

namespace qovrel {

void holdPurchaseGuard(Context& ctx) {
    if (!ctx.db.inTransaction()) ctx.db.begin();
    ConfigurationTable(ctx.db).holdTrxId();
}

void runPurchase(Context& ctx, const std::string& what, const std::function<void()>& request) {
    Database& db = ctx.db;
    const RequestTrace before = ctx.rt.request;
    runAgainOnConflict(db, what, kPurchaseRuns, [&] {
        ctx.rt.request = before; // what a run the server gave up queued was rolled back: not counted
        request();
        if (db.inTransaction()) db.commit();
        return true;
    });
}

} // namespace qovrel
