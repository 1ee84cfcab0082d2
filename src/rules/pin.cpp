/*
 * Checks a reseller's PIN and stores a new one, and each answers through the reply queue.
 * PinReseller trims and upper-cases both the stored and the given PIN before comparing them. On a
 * mismatch it queues the "UserTidakDikenal" reply and charges that reply's fee. UpdatePin writes
 * nothing unless `nilai` is set; it then stores the PIN and queues the filled "dllPin" template.
 */
#include "rules/pin.h"

#include "foundation/config_values.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/text.h"
#include "rules/deposit.h"
#include "rules/reply.h"

namespace qovrel {

bool PinReseller(Context& ctx, const std::string& reseller, const std::string& number, const std::string& pin) {
    const std::string stored = toUpper(trim(ResellerTable(ctx.db).pin(reseller).value_or(std::string())));
    // An unknown reseller or one without a PIN must not pass with an empty PIN word.
    if (!stored.empty() && stored == toUpper(trim(pin))) return true;

    // The reply goes to `number`, while the fee is charged to the reseller code.
    const std::string text = replaceAll(Balasan(ctx, "UserTidakDikenal"), "<datetime>", WaktuSekarang(ctx));
    KirimBalasan(ctx, number, text, ctx.rt.NomorTerminal);
    Biaya(ctx, reseller, "UserTidakDikenal");
    return false;
}

void UpdatePin(Context& ctx, const PinChange& change, bool nilai) {
    if (!nilai) return;
    // The PIN is stored exactly as given. The trim and upper-casing happen only when PinReseller
    // compares, so a stored " abc " still matches a later "ABC".
    ResellerTable(ctx.db).updatePin(change.LKdReseller, change.LPinReseller);
    const std::string text =
        fillTemplate(ctx.util.ReadINI("opcode.ini", "Pesan", "dllPin"),
                     {{"<pin>", change.LPinReseller},
                      {"<kodereseller>", change.LKdReseller},
                      {"<namareseller>", NamaReseller(ctx, change.LKdReseller)},
                      {"<datetime>", WaktuSekarang(ctx)}});
    KirimBalasan(ctx, change.LNumber, text, ctx.rt.NomorTerminal);
}

} // namespace qovrel
