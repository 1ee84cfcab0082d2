#include "foundation/gateways/jurnal_piutang_table.h"

namespace qovrel {

std::optional<std::string> JurnalPiutangTable::latestSaldo(const std::string& kodeReseller) {
    return db_
        .query("SELECT saldo FROM jurnal_piutang WHERE kode_reseller = ? ORDER BY id DESC LIMIT 1", {kodeReseller})
        .optionalText("saldo");
}

} // namespace qovrel
