#include "foundation/gateways/rekening_table.h"

namespace qovrel {

std::optional<std::string> RekeningTable::saldoTerakhir(const std::string& kodeReseller,
                                                        const std::string& kodeRekening) {
    return db_
        .query("SELECT saldo FROM rekening WHERE kode_reseller = ? AND kode_rekening = ? "
               "ORDER BY id DESC LIMIT 1",
               {kodeReseller, kodeRekening})
        .optionalText("saldo");
}

} // namespace qovrel
