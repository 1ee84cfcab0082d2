#pragma once

#include "foundation/context.h"
#include "services/account_services.h"
#include "processing/purchase_handlers.h"

#include <string>

namespace qovrel {

// The message processor: takes a cleaned request text from the link reader, classifies it,
// refuses inactive resellers and hands it to the purchase forms or the account commands.
// The handlers are plugged in by the owner (the bridge or a test) and must outlive it.
class ClsProses {
public:
    ClsProses(Context& ctx, PurchaseHandlers& purchase, AccountServices& services)
        : ctx_(ctx), purchase_(purchase), services_(services) {}

    // Product form; true when the text was taken. The reader calls it before ProsesSMSmasuk.
    // A database fault ends the request here (endRequestOnFault) and counts as taken.
    bool TrxWithProduk(const std::string& member, const std::string& number, const std::string& text, int terminal);

    // The entry of every other request text. Never throws: a failure is one log line; a
    // database fault ends the request with endRequestOnFault (one log line, at most one reply).
    void ProsesSMSmasuk(const std::string& member, const std::string& number, const std::string& text,
                        const std::string& time, long status, int terminal);

    // True when the identity fails the challenge test (an identity without a row fails).
    // A database fault is passed on (DatabaseError): it proves nothing about the identity.
    bool HPVerification(const std::string& number);

    // The account-command dispatcher. Never throws: a failure is one log line, so that the
    // entry still records the request. A database fault ends the request (endRequestOnFault):
    // false then, and the entry records nothing more.
    bool ProsesPerintah(const std::string& number, const std::string& text, const std::string& time,
                        const std::string& status, const std::string& terminal);

    // Writes the new PIN (old PIN already tested) and queues the confirmation.
    void UbahPin(const std::string& number, const std::string& pinBaru, const std::string& member, int terminal);

    // Replies prefix + " " + the wrong-format text to the recipient.
    void PesanFormatSalah(const std::string& prefix, const std::string& recipient);

private:
    Context& ctx_;
    PurchaseHandlers& purchase_;
    AccountServices& services_;
};

} // namespace qovrel
