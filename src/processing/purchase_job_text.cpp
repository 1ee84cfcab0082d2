/*
 * Builds a job's command text by putting the destination and tag into the route template, adding
 * the suffix, then removing the separators an empty tag would leave.
 */
#include "processing/purchase_job_text.h"

#include "foundation/text.h"

namespace qovrel {

std::string SusunJobText(const std::string& cmd, const std::string& suffix, const std::string& tujuan,
                         const std::string& n, std::optional<std::int64_t> denom) {
    std::string text = replaceAll(cmd, "<tujuan>", tujuan);
    if (denom) text = replaceAll(text, "<idpelanggan>", tujuan);
    text += suffix;
    // Without a tag its separator goes too.
    text = replaceAll(text, "#<n>", n.empty() ? "" : "#" + n);
    // Order matters: for "a.<n>.b" the dot-led form matches first, so an empty tag leaves "a.b"
    // and not "a..b".
    text = replaceAll(text, ".<n>", n.empty() ? "" : "." + n);
    text = replaceAll(text, "<n>.", n.empty() ? "" : n + ".");
    text = replaceAll(text, "<n>", n);
    if (denom) text = replaceAll(text, "<?denom>", std::to_string(*denom));
    text = replaceAll(text, "..", ".");
    text = replaceAll(text, "  ", " ");
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (!denom) text = trim(text);
    return text;
}

} // namespace qovrel
