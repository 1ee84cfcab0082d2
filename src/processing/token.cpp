/*
 * Hands the processor's electricity token requests to the bill-payment TokenPLN along with its
 * context.
 */
#include "processing/purchase.h"
#include "services/bill_payment.h"

namespace qovrel {

bool PurchaseProcessor::TokenPLN(const std::string& member, std::string& number, std::string& text, int terminal) {
    return qovrel::TokenPLN(ctx_, member, number, text, terminal);
}

} // namespace qovrel
