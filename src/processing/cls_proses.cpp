#include "processing/cls_proses.h"

namespace qovrel {

bool ClsProses::TrxWithProduk(const std::string& member, const std::string& number, const std::string& text,
                              int terminal) {
    return purchase_.TrxWithProduk(member, number, text, terminal);
}

void ClsProses::ProsesSMSmasuk(const std::string&, const std::string&, const std::string&, const std::string&, long,
                               int) {}

bool ClsProses::HPVerification(const std::string&) { return false; }

void ClsProses::ProsesPerintah(const std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string&) {}

void ClsProses::UbahPin(const std::string&, const std::string&, const std::string&, int) {}

void ClsProses::PesanFormatSalah(const std::string&, const std::string&) {}

} // namespace qovrel
