#pragma once

#include "foundation/context.h"

#include <string>

namespace qovrel {

// The channel a recipient identity is reached on ("P2P", "WA", ..., "YM" for chat ids,
// "SMS" for phone numbers), from its marker or its first character.
std::string SenderChannel(const std::string& identity);

// Media number of a "Qovrel" terminal's channel (YM 0 ... APK 8); -1 for SMS.
int ChannelMedia(const std::string& channel);

// Chooses the terminal that sends a reply. Made for one choice and dropped.
// Terminal numbers are decimal text. No member throws: failures are logged and the choice
// made so far (possibly empty) is returned.
class clsAntriKecil {
public:
    explicit clsAntriKecil(Context& ctx) : ctx_(ctx) {}

    // The terminal that should send to the recipient (identity or reseller code); empty when none.
    std::string TSender(const std::string& recipient);
    // The first idle terminal that is on among the candidates; else the first candidate (or
    // the last one when the first is off and the last is on); empty for no candidates.
    std::string PilihTerminal(const std::string& module, const std::string& channel, const std::string& recipient);
    // Candidate terminals of the module for the channel, ";"-joined, with the
    // "ReplayQovrel" terminal and the chat sender overrides applied.
    std::string DaftarTerminal(const std::string& module, const std::string& channel, const std::string& recipient);
    // The terminal of the first "ReplayQovrel" pattern the recipient contains; "NC" when none.
    std::string TerminalKhusus(const std::string& recipient);
    // The terminal when it has a job waiting, else empty. Throws on database failure.
    std::string AntrianTerminal(const std::string& terminal);
    // True when the terminal is registered and on. Throws on database failure.
    bool TerminalAktif(const std::string& terminal);

private:
    Context& ctx_;
};

} // namespace qovrel
