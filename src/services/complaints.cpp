/*
 * Stores complaints sent to customer service and answers them from canned replies. Keluhan counts
 * the earlier complaints from the same number that begin with the same text. A second complaint
 * triggers the "Pesan7" notice. The first two are stored and may be forwarded to the
 * administrator. When auto-response is on, the first keyword contained in the text counts as a
 * match, and JawabCS sends that keyword's answers only to a first complaint. Database errors are
 * rethrown; any other exception is logged and gives false.
 */
#include "services/complaints.h"

#include "foundation/db/database_error.h"
#include "foundation/gateways/balasan_table.h"
#include "foundation/gateways/custserv_table.h"
#include "foundation/text.h"
#include "rules/reply.h"

namespace qovrel {

std::int64_t JumlahKeluhan(Context& ctx, const std::string& number, const std::string& text) {
    return CustservTable(ctx.db).countStartingWith(number, text);
}

std::vector<std::string> DaftarKataKunciCS(Context& ctx) {
    std::vector<std::string> out;
    // The keywords travel joined by ";" in the family: a keyword holding ";" is several keywords.
    for (const std::string& k : BalasanTable(ctx.db).csKeywords())
        for (const std::string& part : split(toLower(k), ";")) out.push_back(part);
    return out;
}

void JawabCS(Context& ctx, const std::string& number, const std::string& keyword) {
    const std::string ip = ctx.store.get("ar_sql", "Settings", "Ip", "error_get_ip");
    for (const std::string& answer : BalasanTable(ctx.db).csAnswers(keyword)) {
        // One answer can hold several messages separated by ";#;". Empty pieces are skipped, so
        // "a;#;b;#;" sends two replies.
        for (const std::string& piece : split(answer, ";#;"))
            if (!piece.empty()) KirimBalasan(ctx, number, replaceAll(piece, "<localhost>", ip), 0);
    }
}

bool Keluhan(Context& ctx, const std::string& numberIn, const std::string& memberIn, const std::string& text) {
    const std::string number = trim(numberIn);
    const std::string member = trim(memberIn);
    bool matched = false;
    try {
        // The count is taken before the insert below, so it covers earlier complaints only: 0 for
        // a first complaint, 1 for a second.
        const std::int64_t count = JumlahKeluhan(ctx, number, text);
        if (count == 1 && member != "NC")
            KirimBalasan(ctx, number, ctx.util.ReadINI("opcode.ini", "Pesan", "Pesan7"), ctx.rt.NomorTerminal);
        // A third identical complaint (count 2) is neither stored nor forwarded, but it can still
        // match a keyword.
        if (count <= 1) {
            CustservTable(ctx.db).insert(member, number,
                                         text + " [Tgl Complain=" + WaktuSekarang(ctx) + "]Di Terminal #" +
                                             std::to_string(ctx.rt.NomorTerminal));
            if (ctx.rt.autoAlih == "1" && !text.empty())
                KirimBalasan(ctx, ctx.rt.hpAdmin, member + " (" + number + "): " + text, 0);
        }
        if (ctx.rt.autoRespon != 1) return false;
        for (const std::string& keyword : DaftarKataKunciCS(ctx)) {
            // An empty keyword would match every complaint and end the search before the real ones.
            if (keyword.empty() || text.find(keyword) == std::string::npos) continue;
            matched = true;
            // A repeated complaint still reports the match but is not sent the canned answers
            // again.
            if (count == 0) JawabCS(ctx, number, keyword);
            break;
        }
        return matched;
    } catch (const DatabaseError&) {
        // Database errors go to the caller unchanged, so they are not swallowed by the general
        // handler below.
        throw;
    } catch (const std::exception& e) {
        ctx.log(std::string(e.what()) + " " + text);
        return false;
    }
}

} // namespace qovrel
