#pragma once

#include <string>
#include <vector>

namespace qovrel {

// What the program is started with:
//   qovrel [--home DIR] [--headless] [--link stdio] [--metrics HOST:PORT] "Terminal #N@@label@@index@@password"
//   qovrel Reserved
struct CommandLine {
    bool reserved = false;   // "Reserved": end at once
    bool hasParts = false;   // the terminal text holds "@@"
    std::string terminalName; // part 0
    std::string label;        // part 1
    int terminalIndex = 0;    // part 2
    std::string password;     // part 3, else QOVREL_DB_PASSWORD
    std::string home;         // --home DIR
    bool headless = false;    // --headless
    bool stdioLink = false;   // --link stdio
    std::string metrics;      // --metrics HOST:PORT (empty: nothing served)
    bool help = false;        // --help: print the usage and end
    bool version = false;     // --version
    std::string error;        // set when the options cannot be used
};

// True for "Terminal #N" with N from 1 to 32767 (a 16-bit terminal number), nothing else.
bool wellFormedTerminalName(const std::string& terminalName);

// The terminal number in a terminal name ("Terminal #7" -> 7); 0 when it holds none.
int terminalNumberOf(const std::string& terminalName);

// Reads argv. The database password is blanked in the argument memory it was read from, so
// that it does not show in the process list. `environmentPassword` is the fallback when the
// fourth part is empty.
CommandLine parseCommandLine(int argc, char** argv, const std::string& environmentPassword);

} // namespace qovrel
