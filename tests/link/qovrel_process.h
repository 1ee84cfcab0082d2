#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace qovrel::test {

// One run of the qovrel program over --link stdio.
struct QovrelRun {
    bool finished = false;
    int exitCode = -1;
    std::vector<std::string> sent; // what the link sent, one text per output line (unescaped)
    std::string console;           // the console (standard error)
    double seconds = 0;
    std::string cmdline;           // the child's argument memory once it has started (NULs as blanks)
};

struct QovrelOptions {
    std::filesystem::path home;
    std::filesystem::path config;         // XDG_CONFIG_HOME of the child
    std::string terminal = "Terminal #5@@Test@@1@@";
    std::string password;                 // given as QOVREL_DB_PASSWORD
    std::vector<std::string> input;       // lines of standard input
    bool closeInput = true;               // end of input after the lines
    int timeoutMs = 40000;
    int monitorPort = 0;                  // 0: the default port
    std::vector<std::string> extraArgs;
};

QovrelRun runQovrel(const QovrelOptions& options);

// Writes a per-user setting for a child whose XDG_CONFIG_HOME is `config`.
void saveChildSetting(const std::filesystem::path& config, const std::string& application, const std::string& section,
                      const std::string& key, const std::string& value);
std::string readChildSetting(const std::filesystem::path& config, const std::string& application,
                             const std::string& section, const std::string& key);

// "\r", "\n" and "\\" read back as CR, LF and backslash.
std::string unescapeLine(const std::string& line);

// A folder removed with the object.
struct TempDir {
    TempDir();
    ~TempDir();
    std::filesystem::path path;
};

} // namespace qovrel::test
