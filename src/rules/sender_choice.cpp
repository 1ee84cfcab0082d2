/*
 * Picks the terminal that sends a reply to a recipient. TSender turns the recipient into an
 * identity, derives its channel and chooses a module. DaftarTerminal then lists that module's
 * terminals for the channel, applying a ReplayQovrel pattern terminal and chat sender overrides.
 * PilihTerminal picks one from that ';'-joined list by queue and active state. Each step that
 * catches an exception logs a tagged message and returns what it has so far, which may be empty or
 * partial.
 */
#include "rules/sender_choice.h"

#include "foundation/config_values.h"
#include "foundation/db/value.h"
#include "foundation/gateways/job_quenue_table.h"
#include "foundation/gateways/terminal_table.h"
#include "foundation/text.h"
#include "rules/reply.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace qovrel {

namespace {

// Markers in the order they are tested, with their channel.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kMarkers = {{{"@IRC", "IRC"},
                                                                                      {"@GTK", "GTK"},
                                                                                      {"@JBR", "JBR"},
                                                                                      {"@XML", "XML"},
                                                                                      {"@P2P", "P2P"},
                                                                                      {"@WA", "WA"},
                                                                                      {"@WEB", "WEB"},
                                                                                      {"@APK", "APK"}}};

// Media numbers of the "Qovrel" channels, by position.
constexpr std::array<std::string_view, 9> kMedia = {"YM", "GTK", "IRC", "XML", "JBR", "P2P", "WA", "WEB", "APK"};

constexpr std::string_view kNoOverride = "--- Tidak Ada ---";

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The empty check makes an empty list give no candidates, whatever split returns for an empty
// string.
std::vector<std::string> entries(const std::string& list) {
    std::vector<std::string> out;
    if (list.empty()) return out;
    for (std::string& e : split(list, ";")) out.push_back(std::move(e));
    return out;
}

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ";";
        out += items[i];
    }
    return out;
}

} // namespace

std::string SenderChannel(const std::string& identity) {
    const std::string upper = toUpper(identity);
    for (const auto& [marker, channel] : kMarkers)
        if (upper.find(marker) != std::string::npos) return std::string(channel);
    if (!identity.empty() && isLetter(identity.front())) return "YM";
    return "SMS";
}

int ChannelMedia(const std::string& channel) {
    for (std::size_t i = 0; i < kMedia.size(); ++i)
        if (channel == kMedia[i]) return int(i);
    return -1;
}

std::string clsAntriKecil::TSender(const std::string& recipient) {
    try {
        std::string id = NomorHPReseller(ctx_, recipient);
        if (id.empty()) id = recipient;
        const std::string channel = SenderChannel(id);
        std::string module = "Qovrel";
        // SMS uses a separate module chosen by the center-as-sender setting. Every other channel
        // stays on the Qovrel module, which DaftarTerminal filters by media.
        if (channel == "SMS") module = TerminalCenterSebagaiSender(ctx_) ? "SMS Center" : "SMS Sender";
        return PilihTerminal(module, channel, recipient);
    } catch (const std::exception& e) {
        ctx_.log(std::string("TSender ") + e.what());
        return {};
    }
}

std::string clsAntriKecil::PilihTerminal(const std::string& module, const std::string& channel,
                                         const std::string& recipient) {
    std::string answer;
    try {
        const std::vector<std::string> list = entries(DaftarTerminal(module, channel, recipient));
        if (list.empty()) return {};
        // A terminal is idle when it has no queued job. Example: for the list 3;5;7, where 3 is
        // busy, 5 is off and 7 is idle and on, the result is 7.
        for (const std::string& t : list)
            if (AntrianTerminal(t).empty() && TerminalAktif(t)) return t;
        // When no terminal is both idle and on, the first is kept, or the last when the first is
        // off and the last is on. A single candidate is kept even when it is off.
        answer = list.front();
        if (list.size() > 1 && !TerminalAktif(list.front()) && TerminalAktif(list.back())) answer = list.back();
        return answer;
    } catch (const std::exception& e) {
        ctx_.log(std::string("AntrianTerkecil ") + e.what());
        return answer;
    }
}

std::string clsAntriKecil::DaftarTerminal(const std::string& module, const std::string& channel,
                                          const std::string& recipient) {
    std::vector<std::string> list;
    try {
        // Computed once per list. When the recipient has a pattern terminal, it fills the slot of
        // every kept terminal, so it appears once per match.
        const std::string forced = TerminalKhusus(recipient);
        const bool qovrel = module == "Qovrel";
        const int media = ChannelMedia(channel);
        for (const std::string& t : TerminalTable(ctx_.db).terminalsOfModule(module)) {
            if (qovrel) {
                // A terminal with no stored media value reads as "0", the YM media number, so
                // unconfigured Qovrel terminals count as chat terminals.
                const std::string value = ctx_.store.get("ar_sql", "Tarsim Media", "ValueTerminal #" + t, "0");
                if (leadingNumber(value) != media) continue;
            }
            list.push_back(forced != "NC" ? forced : t);
            // An override replaces entries equal to t. Under a pattern terminal it therefore only
            // takes effect when that terminal is t itself.
            if (qovrel && channel == "YM") {
                const std::string over = trim(ctx_.store.get("Tarsim 2018", "Qovrel Setting",
                                                             "Qovrel Center Sender #" + t, std::string(kNoOverride)));
                // Whole entries only: terminal 1 must not turn "11" into something else.
                if (!over.empty() && over != kNoOverride)
                    for (std::string& e : list)
                        if (e == t) e = over;
            }
        }
        return join(list);
    } catch (const std::exception& e) {
        ctx_.log(std::string("CariTerminal ") + e.what());
        return join(list);
    }
}

std::string clsAntriKecil::TerminalKhusus(const std::string& recipient) {
    try {
        std::string patterns;
        for (const std::string& value : ctx_.rt.replayQovrel) {
            if (value.empty()) continue;
            if (!patterns.empty()) patterns += ";";
            patterns += value;
        }
        const std::string who = toLower(recipient);
        // Entries have the form "terminal/pattern" and are compared lower-case as substrings. Only
        // the terminal part is trimmed, so any blanks in a pattern must also occur in the
        // recipient. Example: "7/0812" with recipient "0812555" returns "7".
        for (const std::string& entry : split(toLower(patterns), ";")) {
            const auto slash = entry.find('/');
            if (slash == std::string::npos) continue;
            const std::string terminal = trim(entry.substr(0, slash));
            const std::string pattern = entry.substr(slash + 1);
            // An empty pattern would match every recipient.
            if (terminal.empty() || pattern.empty()) continue;
            if (who.find(pattern) != std::string::npos) return terminal;
        }
        return "NC";
    } catch (const std::exception&) {
        return "NC";
    }
}

std::string clsAntriKecil::AntrianTerminal(const std::string& terminal) {
    return JobQuenueTable(ctx_.db).hasJobFor(terminal) ? terminal : std::string();
}

bool clsAntriKecil::TerminalAktif(const std::string& terminal) { return TerminalTable(ctx_.db).isActive(terminal); }

} // namespace qovrel
