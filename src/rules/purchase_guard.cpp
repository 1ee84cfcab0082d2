#include "rules/purchase_guard.h"

#include "foundation/db/database_error.h"
#include "foundation/gateways/configuration_table.h"
#include "rules/money.h"

#include <thread>

namespace qovrel {

void holdPurchaseGuard(Context& ctx) {
    if (!ctx.db.inTransaction()) ctx.db.begin();
    ConfigurationTable(ctx.db).holdTrxId();
}

void runPurchase(Context& ctx, const std::string& what, const std::function<void()>& request) {
    Database& db = ctx.db;
    for (int run = 1;; ++run) {
        try {
            request();
            if (db.inTransaction()) db.commit();
            return;
        } catch (const DatabaseError& e) {
            db.rollback();
            if (e.retryable() && run < kPurchaseRuns) {
                std::this_thread::sleep_for(retryPause(run + 1));
                continue;
            }
            throw DatabaseError(e.statement(), e.nativeCode(), e.sqlState(),
                                what + " gagal (" + std::to_string(run) + "x): " + e.what());
        } catch (...) {
            db.rollback();
            throw;
        }
    }
}

} // namespace qovrel
