#pragma once

#include <string>

namespace qovrel {

// The purchase request forms the message entry hands over. The purchase code implements it;
// NoPurchaseHandlers declines everything (a terminal without purchase handling).
// A database fault leaves a handler as DatabaseError: the entry (ClsProses) ends the request
// with endRequestOnFault (rules/fault.h), so a handler never turns a fault into an answer.
class PurchaseHandlers {
public:
    virtual ~PurchaseHandlers() = default;

    // Product form ("code.destination.pin[.tag]"); true when the text was taken (handled).
    virtual bool TrxWithProduk(const std::string& member, const std::string& number, const std::string& text,
                               int terminal) = 0;
    // Keyword form ("ISI destination nominal pin [tag]"); may rewrite number and text ("+62" -> "0").
    virtual void TrxIsi(const std::string& member, std::string& number, std::string& text, int terminal) = 0;
    // Quick form (a numeric first word), single or several destination-nominal pairs.
    virtual void KonversiTrx(const std::string& member, const std::string& number, const std::string& text,
                             int terminal) = 0;
    // "M" form: dot-separated "M<destination> <nominal>" parts, the last one the PIN.
    virtual void TrxMultiM(const std::string& member, const std::string& number, const std::string& text,
                           int terminal) = 0;
    // Electricity token request; true when it took the message. May rewrite number and text.
    virtual bool TokenPLN(const std::string& /*member*/, std::string& /*number*/, std::string& /*text*/,
                          int /*terminal*/) {
        return false;
    }
};

class NoPurchaseHandlers final : public PurchaseHandlers {
public:
    bool TrxWithProduk(const std::string&, const std::string&, const std::string&, int) override { return false; }
    void TrxIsi(const std::string&, std::string&, std::string&, int) override {}
    void KonversiTrx(const std::string&, const std::string&, const std::string&, int) override {}
    void TrxMultiM(const std::string&, const std::string&, const std::string&, int) override {}
};

} // namespace qovrel
