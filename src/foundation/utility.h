#pragma once

#include "foundation/env/clock.h"
#include "foundation/env/monitor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>

namespace re2 {
class RE2;
}

namespace qovrel {

// The utility component: INI files of the program folder, log files, challenge strings,
// random numbers, regular expressions and serial numbers.
class clsUtility {
public:
    // `challengeKey` is the default key of MakeChallenge when Setting.ini names none.
    clsUtility(std::string programFolder, const Clock& clock, std::string defaultChallengeKey = "qzrvt5071");
    ~clsUtility();

    const std::string& programFolder() const { return programFolder_; }
    // program folder + "/log/"
    std::string logFolder() const;

    // `file` is a name in the program folder ("Setting.ini", "opcode.ini", "log/Set.log") or a path.
    // Empty text when the file, section or key is missing.
    std::string ReadINI(const std::string& file, const std::string& section, const std::string& key) const;
    bool WriteINI(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) const;

    void CreateLog(const std::string& folder, const std::string& name) const;
    // Appends "[yyyy-mm-dd hh:mm:ss] text" to folder/name.log; never throws.
    void WriteLog(const std::string& folder, const std::string& name, const std::string& text) const;

    // Lower-case hex HMAC-SHA256 of the identity with the key.
    std::string MakeChallenge(const std::string& number, const std::string& key) const;
    // The challenge key of this installation (Setting.ini [Software] ChallengeKey, else the default).
    std::string ChallengeKey() const;

    // A whole number from low to high, both included.
    int RandomNumber(int low, int high);

    // The first substring of text the pattern matches (case-insensitive); empty when none or when the
    // pattern is not valid.
    std::string RegexFind(const std::string& pattern, const std::string& text) const;

    // The serial number in a terminal's reply: the first capture of the pattern in Setting.ini section
    // "SN", key "Terminal" + number, else the text after "SN:" / "SN=".
    std::string ExtractSN(const std::string& reply, int terminal) const;

    void setPoster(TextPoster* poster) { poster_ = poster; }
    void PostText(long handle, const std::string& text) const;

private:
    std::string resolve(const std::string& file) const;
    // The compiled pattern (case-insensitive), kept for the life of the component; nullptr when the
    // pattern is not valid. The patterns in use are a handful of fixed texts.
    const re2::RE2* compiled(const std::string& pattern) const;

    std::string programFolder_;
    const Clock& clock_;
    std::string defaultChallengeKey_;
    std::mt19937 random_;
    TextPoster* poster_ = nullptr;
    mutable std::mutex patternsLock_;
    mutable std::map<std::string, std::unique_ptr<re2::RE2>> patterns_;
};

} // namespace qovrel
