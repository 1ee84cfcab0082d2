/*
 * Chooses the terminal that carries out a request and builds its route text. SearchParsing first
 * tries a physical-voucher route. Next it tries the distribution lists (area, reseller, group,
 * destination prefix), picking a terminal by the mode in ctx.rt.rebatPrioritas. Failing that, it
 * uses any active terminal of the product. The chosen terminal's parsing row becomes
 * "cmd;;@target;;terminal". List entries are ";"-separated and may be limited to some products;
 * they are filtered to terminals with an active parsing row, and, while the module filter is on,
 * "GSM SMS Module" and "Qovrel Bridge" terminals are dropped. Database errors propagate, and other
 * failures give the empty route.
 */
#include "rules/routing.h"

#include "foundation/db/database_error.h"

#include "foundation/gateways/fisik_table.h"
#include "foundation/gateways/hlr_distribution_table.h"
#include "foundation/gateways/parsing_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/gateways/terminal_table.h"
#include "foundation/gateways/transaksi_table.h"
#include "foundation/text.h"
#include "rules/day_range.h"

#include <optional>
#include <vector>

namespace qovrel {

namespace {

// Three empty fields in route form, returned whenever no terminal can be used.
constexpr const char* kNoRoute = ";;;;";

std::string routeText(const std::optional<ParsingTable::Route>& row) {
    if (!row) return kNoRoute;
    // An empty target is treated like "-": a lone "@" would end up in the terminal's command.
    const std::string suffix = (row->target == "-" || row->target.empty()) ? "" : "@" + row->target;
    // For example cmd "C", target "x" and terminal "3" give "C;;@x;;3".
    return row->cmd + ";;" + suffix + ";;" + row->terminal;
}

std::string join(const std::vector<std::string>& items, const char* sep) {
    std::string out;
    // The separator goes only between items, so {"1","2"} gives "1;2".
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
    return out;
}

std::vector<std::string> entries(const std::string& list) {
    std::vector<std::string> out;
    // Blank entries are dropped and the rest trimmed, so "1; ;2;" gives {"1","2"}.
    for (const std::string& e : split(list, ";"))
        if (!trim(e).empty()) out.push_back(trim(e));
    return out;
}

// True when the entry's product list "(S10,S20,)" names the product (whole codes, any letter case).
bool servesProduct(const std::string& entry, const std::string& kdProduk) {
    const auto open = entry.find('(');
    const auto close = entry.find(')', open);
    // This is reached only for entries holding "("; a missing ")" takes the rest of the entry as
    // the product list.
    const std::string inner = entry.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    for (const std::string& code : split(inner, ","))
        if (!code.empty() && equalsNoCase(trim(code), kdProduk)) return true;
    return false;
}

// The terminals of a list that have an active row of the product (at the priority level, when given).
std::vector<std::string> candidates(Context& ctx, const std::string& kdProduk, const std::string& list,
                                    std::optional<int> level = std::nullopt) {
    ParsingTable parsing(ctx.db);
    std::vector<std::string> out;
    for (const std::string& entry : entries(list)) {
        std::string terminal = entry;
        if (entry.find('(') != std::string::npos) {
            if (!servesProduct(entry, kdProduk)) continue;
            // The terminal is the trimmed text before "(", so "3 (S10,)" names terminal "3".
            terminal = trim(entry.substr(0, entry.find('(')));
        }
        if (!terminal.empty() && parsing.isActiveAt(kdProduk, terminal, level)) out.push_back(terminal);
    }
    return out;
}

std::string randomOf(Context& ctx, const std::vector<std::string>& items) {
    if (items.empty()) return {};
    // Every index from the first to the last can be drawn.
    const int index = ctx.util.RandomNumber(0, static_cast<int>(items.size()) - 1);
    return items.at(static_cast<std::size_t>(index));
}

// The first candidate without a transaction of the product today, else the least used one today.
std::string leastUsedToday(Context& ctx, const std::string& kdProduk, const std::vector<std::string>& terminals) {
    if (terminals.empty()) return {};
    const RentangHari day = SetRentangHariIni(ctx);
    TransaksiTable transaksi(ctx.db);
    for (const std::string& t : terminals)
        if (!transaksi.adaTransaksiHariIni(day.DayStart, day.DayEnd, kdProduk, t)) return t;
    // The result is an empty string when the count query returns no terminal.
    return transaksi.terminalTersedikit(day.DayStart, day.DayEnd, kdProduk, terminals).value_or(std::string());
}

std::string byMode(Context& ctx, const std::string& kdProduk, const std::string& list) {
    // Mode 1 spreads load by least use, mode 2 walks the priority levels and any other value draws
    // at random.
    switch (ctx.rt.rebatPrioritas) {
    case 1: return PrioritasStokHabisRata(ctx, kdProduk, list);
    case 2: return PrioritasTerminal(ctx, kdProduk, list);
    default: return RandomTerminalAlih(ctx, kdProduk, list);
    }
}

} // namespace

std::string SearchParsing(Context& ctx, const std::string& member, const std::string& kdProduk,
                          const std::string& tujuan) {
    try {
        const std::string fisik = RuteFisik(ctx, kdProduk, tujuan);
        // A physical voucher route wins outright, even when it is ";;;;" because no "Voucher
        // Fisik" terminal exists.
        if (fisik != "NC") return fisik;
        const std::string list = CariTerminalDistribusi(ctx, member, tujuan);
        // A found distribution list decides alone. If none of its terminals serves the product the
        // answer is ";;;;", with no fallback to TerminalAktifProduk.
        const std::string terminal = list != "NC" ? byMode(ctx, kdProduk, list) : TerminalAktifProduk(ctx, kdProduk);
        if (terminal.empty()) return kNoRoute;
        // routeText also gives ";;;;" when the route lookup returns no row.
        return routeText(ParsingTable(ctx.db).route(kdProduk, terminal));
    } catch (const DatabaseError&) {
        throw; // an unread route is no proof that there is none: "no route" would refuse or charge
    } catch (const std::exception& e) {
        ctx.log("SearchParsing " + member + " " + kdProduk + " " + tujuan + " @" + e.what());
        return kNoRoute;
    }
}

std::string RuteFisik(Context& ctx, const std::string& kdProduk, const std::string& tujuan) {
    if (!FisikTable(ctx.db).exists(kdProduk, tujuan)) return "NC";
    const auto terminal = TerminalTable(ctx.db).lowestOfModule("Voucher Fisik");
    if (!terminal) return kNoRoute;
    // Stock already handed out is served by its terminal even while that row is switched off.
    return routeText(ParsingTable(ctx.db).route(kdProduk, *terminal, /*anyState=*/true));
}

std::string TerminalArea(Context& ctx, const std::string& member) {
    const std::string area = toLower(ResellerTable(ctx.db).alamat(member).value_or(std::string()));
    // A reseller with no row, or with an empty address, has no area.
    if (area.empty()) return "NC";
    HlrDistributionTable distribution(ctx.db);
    // Keys match as lower-cased substrings of the address; key "bandung" matches "Jl. Raya,
    // Bandung". The first key, in list order, that has a destination list wins.
    for (const std::string& keys : distribution.activeKeyLists()) {
        for (const std::string& piece : split(keys, ";")) {
            const std::string key = toLower(piece);
            if (key.empty() || area.find(key) == std::string::npos) continue;
            if (auto list = distribution.tujuanForKey(key)) return *list;
        }
    }
    return "NC";
}

std::string CariTerminalDistribusi(Context& ctx, const std::string& member, const std::string& tujuan) {
    const std::string area = TerminalArea(ctx, member);
    if (area != "NC") return area;
    HlrDistributionTable distribution(ctx.db);
    if (!member.empty())
        if (auto list = distribution.tujuanForKey(member)) return *list;
    const std::string group = ResellerTable(ctx.db).kodeKelompok(member).value_or(std::string());
    if (!group.empty())
        if (auto list = distribution.tujuanForKey(group)) return *list;
    // The longest prefix is tried first: "081234567890" tries "08123456", then "0812345", then
    // "081234". A destination shorter than 6 characters is looked up whole on every pass.
    for (std::size_t n : {8u, 7u, 6u}) {
        const std::string prefix = tujuan.substr(0, n);
        if (prefix.empty()) break;
        if (auto list = distribution.tujuanForKey(prefix)) return *list;
    }
    return "NC";
}

std::string TerminalAktifProduk(Context& ctx, const std::string& kdProduk) {
    const std::string list = join(ParsingTable(ctx.db).activeTerminalsOn(kdProduk), ";");
    // The answer is "0", not "", when the product has no active terminal.
    if (list.empty()) return "0";
    switch (ctx.rt.rebatPrioritas) {
    case 1: return PrioritasStokHabisRata(ctx, kdProduk, list);
    case 2: return PrioritasTerminal(ctx, kdProduk, list);
    // Random mode draws among every active terminal after the module filter, without the
    // product-list check in candidates.
    default: return randomOf(ctx, entries(SaringModul(ctx, list)));
    }
}

std::string SaringModul(Context& ctx, const std::string& list) {
    // A value of 0 turns the module filter off.
    if (ctx.rt.antrianTerkecil == 0) return list;
    TerminalTable terminals(ctx.db);
    std::vector<std::string> kept;
    for (const std::string& t : entries(list)) {
        const std::string modul = terminals.modul(t).value_or(std::string());
        if (modul != "GSM SMS Module" && modul != "Qovrel Bridge") kept.push_back(t);
    }
    return kept.empty() ? list : join(kept, ";");
}

std::string RandomTerminalAlih(Context& ctx, const std::string& kdProduk, const std::string& terminal) {
    return randomOf(ctx, entries(SaringModul(ctx, join(candidates(ctx, kdProduk, terminal), ";"))));
}

std::string PrioritasTerminal(Context& ctx, const std::string& kdProduk, const std::string& termPengalihan) {
    // Changes to `level` are written back to ctx.rt, so the next call starts at the level this one
    // reached.
    int& level = ctx.rt.PrioritasTerminal;
    std::vector<std::string> found = candidates(ctx, kdProduk, termPengalihan, level);
    // With resellerPrioritasItems 3 and level 1, levels 2 and 3 are tried. If all are empty the
    // level resets to 1 and the empty list gives "". If level 2 has candidates, the next call
    // starts at 2.
    while (found.empty()) {
        if (level >= ctx.rt.resellerPrioritasItems) {
            level = 1;
            break;
        }
        ++level;
        found = candidates(ctx, kdProduk, termPengalihan, level);
    }
    return leastUsedToday(ctx, kdProduk, found);
}

std::string PrioritasStokHabisRata(Context& ctx, const std::string& kdProduk, const std::string& termPengalihan) {
    // This applies the same filtering as RandomTerminalAlih, but takes the least used terminal
    // instead of a random one.
    return leastUsedToday(ctx, kdProduk,
                          entries(SaringModul(ctx, join(candidates(ctx, kdProduk, termPengalihan), ";"))));
}

} // namespace qovrel
