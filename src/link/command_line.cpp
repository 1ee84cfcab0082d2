/*
 * Parses the program's arguments into a CommandLine. Options are read first, and every other
 * argument is joined with blanks into one terminal text. That text is split at "@@" into terminal
 * name, label, index and password, and the password is overwritten in argv. The environment
 * password applies when none is given. Two helpers check or extract the terminal number.
 */
#include "link/command_line.h"

#include "foundation/text.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace qovrel {

bool wellFormedTerminalName(const std::string& terminalName) {
    const std::string prefix = "Terminal #";
    // Accepts only "Terminal #" followed by 1 to 5 digits with a value from 1 to 32767: no blanks
    // or sign. The 5-digit limit keeps stoi in range, so "Terminal #0" and "Terminal #40000" are
    // both refused.
    if (terminalName.rfind(prefix, 0) != 0) return false;
    const std::string digits = terminalName.substr(prefix.size());
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const int n = std::stoi(digits);
    return n >= 1 && n <= 32767;
}

int terminalNumberOf(const std::string& terminalName) {
    // More lenient than wellFormedTerminalName. It removes every "Terminal #", trims, allows a
    // leading minus and reads digits up to the first non-digit. So "Terminal #12abc" gives 12,
    // "Terminal #99999" gives 0 and no digits gives 0.
    const std::string digits = trim(replaceAll(terminalName, "Terminal #", ""));
    // Only the leading number counts, and only what fits a 16-bit terminal number.
    long value = 0;
    std::size_t i = 0;
    const bool negative = i < digits.size() && digits[i] == '-';
    if (negative) ++i;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
        value = value * 10 + (digits[i] - '0');
        if (value > 32767) return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

namespace {

int toIndex(const std::string& text) {
    try {
        std::size_t used = 0;
        // Trailing text after the number is ignored, so " 3x" gives 3. Unparseable or out-of-range
        // text gives 0.
        const int v = std::stoi(trim(text), &used);
        return (v >= -32768 && v <= 32767) ? v : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

// Overwrites the password where it stands inside one argument, leaving its length.
void blankPassword(char* arg, std::size_t offset, std::size_t length) {
    if (length == 0) return;
    // Writes into argv's own storage, so the password can no longer be read from the argument
    // list.
    std::memset(arg + offset, 'x', length);
}

} // namespace

CommandLine parseCommandLine(int argc, char** argv, const std::string& environmentPassword) {
    CommandLine cl;
    std::string terminalText;
    // Where each positional argument starts in the joined terminal text.
    std::vector<std::pair<int, std::size_t>> pieces;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            cl.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--version") {
            cl.version = true;
        } else if (arg == "--home" || arg == "--link" || arg == "--metrics") {
            // A missing value stops parsing; an unknown option sets the error and parsing goes on,
            // so a later error replaces an earlier one.
            if (i + 1 >= argc) {
                cl.error = arg + " needs a value";
                break;
            }
            const std::string value = argv[++i];
            if (arg == "--home") {
                cl.home = value;
            } else if (arg == "--metrics") {
                cl.metrics = value;
            } else if (value == "stdio") {
                cl.stdioLink = true;
            } else {
                cl.error = "--link: unknown link \"" + value + "\" (only \"stdio\")";
            }
        } else if (arg.rfind("--home=", 0) == 0) {
            cl.home = arg.substr(7);
        } else if (arg.rfind("--", 0) == 0) {
            cl.error = "unknown option " + arg;
        } else {
            // The terminal text may arrive split at blanks when the label holds one.
            if (!terminalText.empty()) terminalText += ' ';
            // Records which argv entry starts at which offset, so the password's range can be
            // mapped back onto the arguments.
            pieces.emplace_back(i, terminalText.size());
            terminalText += arg;
        }
    }

    // "Reserved" alone, after trimming, returns with nothing else filled in.
    if (trim(terminalText) == "Reserved") {
        cl.reserved = true;
        return cl;
    }
    if (terminalText.find("@@") == std::string::npos) {
        cl.password = environmentPassword;
        return cl;
    }
    cl.hasParts = true;
    const auto parts = split(terminalText, "@@");
    cl.terminalName = parts[0];
    if (!wellFormedTerminalName(cl.terminalName))
        cl.error = "malformed terminal name \"" + cl.terminalName +
                   "\": it must be \"Terminal #N\" with N a number from 1 to 32767";
    if (parts.size() > 1) cl.label = parts[1];
    if (parts.size() > 2) cl.terminalIndex = toIndex(parts[2]);
    if (parts.size() > 3) {
        // Everything after the third "@@" is the password (it may itself hold "@@").
        std::size_t at = 0;
        // parts.size() > 3 guarantees three "@@" exist. For example, "Terminal
        // #3@@Shop@@2@@pa@@ss" gives the password "pa@@ss".
        for (int k = 0; k < 3; ++k) at = terminalText.find("@@", at) + 2;
        cl.password = terminalText.substr(at);
        for (const auto& [index, begin] : pieces) {
            const std::size_t end = begin + std::strlen(argv[index]);
            // Each argument that reaches into the password is blanked from the later of its start
            // or the password start. The joining blanks are not in argv, so nothing is written for
            // them.
            if (at < end) {
                const std::size_t from = std::max(at, begin);
                blankPassword(argv[index], from - begin, end - from);
            }
        }
    }
    // An empty text after the third "@@" also falls back to the environment password.
    if (cl.password.empty()) cl.password = environmentPassword;
    return cl;
}

} // namespace qovrel
