#pragma once

#include "foundation/context.h"
#include "processing/purchase_handlers.h"

#include <cstdint>
#include <string>

namespace qovrel {

// Purchase requests in their four forms: each is parsed into product, destination, PIN and the
// reseller's own tag, run through the checks in a fixed order (the first that refuses sends its reply
// and ends the request), and on success queued as a job for the routed terminal and recorded in the
// inbox. A database fault leaves an operation as DatabaseError, for the request's entry to
// answer (rules/fault.h); any other failure ends the request with one log line.
class PurchaseProcessor final : public PurchaseHandlers {
public:
    explicit PurchaseProcessor(Context& ctx) : ctx_(ctx) {}

    // Product form "code.destination.pin[.tag]" (spaces count as dots). True once the code is a
    // product sold from stock: the text is then this form's, whatever the checks decide.
    bool TrxWithProduk(const std::string& member, const std::string& number, const std::string& text,
                       int terminal) override;
    // Keyword form "ISI destination nominal pin [tag]"; "+62" becomes "0" in number and text.
    void TrxIsi(const std::string& member, std::string& number, std::string& text, int terminal) override;
    // Quick form "destination nominal pin [tag]", or several destination-nominal pairs and one PIN.
    void KonversiTrx(const std::string& member, const std::string& number, const std::string& text,
                     int terminal) override;
    // "M" form "M<destination> <nominal>.M<destination> <nominal>.pin".
    void TrxMultiM(const std::string& member, const std::string& number, const std::string& text,
                   int terminal) override;
    // Electricity token "meter nominal buyer|token pin" (services/bill_payment.h).
    bool TokenPLN(const std::string& member, std::string& number, std::string& text, int terminal) override;

    // True when the product is sold from stock (stok '1'); `namaProduk` then holds its name.
    bool CekProdukStok(const std::string& kdProduk, std::string& namaProduk);
    // True when the product's `tipe` is 1.
    bool CekTipeProduk(const std::string& kdProduk);
    // Stores today's bounds for the history commands.
    void SetRentangHariIni();
    const std::string& DayStart() const { return dayStart_; }
    const std::string& DayEnd() const { return dayEnd_; }

    // The smallest and largest number in a product name ("rb" and "jt" already written out); 0 when none.
    static void RentangNominal(const std::string& text, double& maks, double& min);
    // The table price of a nominal word, used to pre-check the deposit of the quick form.
    static std::int64_t HargaNominal(const std::string& nominal);

private:
    // `taken` turns true once the text is known to be this form's.
    void trxWithProduk(const std::string& member, const std::string& number, std::string text, int terminal,
                       bool& taken);
    void trxIsi(const std::string& member, std::string& number, std::string& text, int terminal);
    std::string kodeProdukDariTujuan(const std::string& tujuan, const std::string& nominal);
    void tolakDitutup(const std::string& member, const std::string& number, const std::string& text,
                      const std::string& n);
    // Writes the accepted purchase: running number, job and inbox row in one transaction.
    void catatPembelian(const std::string& kdProduk, const std::string& tujuan, const std::string& jobText,
                        const std::string& member, const std::string& number, int terminal, std::int64_t denom,
                        const std::string& text, const std::string& tag);
    void balasTanpaRute(const std::string& number, const std::string& kdProduk, const std::string& tujuan,
                        const std::string& n);

    Context& ctx_;
    std::string dayStart_, dayEnd_;
};

} // namespace qovrel
