/*
 * Backs clsUtility: file names are resolved against the program folder before INI access, and log
 * lines are appended with a timestamp from the injected clock. Regular expressions are compiled
 * once per distinct pattern and cached under a mutex, so the const methods can share them.
 * ChallengeKey and ExtractSN read Setting.ini on every call, so edits there apply without a
 * restart. PostText only forwards to the poster given through setPoster.
 */
#include "foundation/utility.h"

#include "foundation/ini_file.h"
#include "foundation/text.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <re2/re2.h>

#include <filesystem>
#include <fstream>

namespace qovrel {

clsUtility::clsUtility(std::string programFolder, const Clock& clock, std::string defaultChallengeKey)
    : programFolder_(std::move(programFolder)), clock_(clock), defaultChallengeKey_(std::move(defaultChallengeKey)),
      random_(std::random_device{}()) {}

clsUtility::~clsUtility() = default;

// An invalid pattern is cached as nullptr too, so it is not recompiled on each call. Entries are
// never erased here, so a returned pointer stays valid while the component lives.
const re2::RE2* clsUtility::compiled(const std::string& pattern) const {
    std::lock_guard guard(patternsLock_);
    auto found = patterns_.find(pattern);
    if (found == patterns_.end()) {
        RE2::Options options;
        options.set_case_sensitive(false);
        options.set_log_errors(false);
        auto re = std::make_unique<RE2>(pattern, options);
        if (!re->ok()) re.reset();
        found = patterns_.emplace(pattern, std::move(re)).first;
    }
    return found->second.get();
}

std::string clsUtility::logFolder() const { return (std::filesystem::path(programFolder_) / "log").string() + "/"; }

std::string clsUtility::resolve(const std::string& file) const {
    const std::filesystem::path p(file);
    if (p.is_absolute()) return file;
    return (std::filesystem::path(programFolder_) / p).string();
}

std::string clsUtility::ReadINI(const std::string& file, const std::string& section, const std::string& key) const {
    return ini::read(resolve(file), section, key).value_or(std::string());
}

bool clsUtility::WriteINI(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& value) const {
    return ini::write(resolve(file), section, key, value);
}

void clsUtility::CreateLog(const std::string& folder, const std::string& name) const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Opening in append mode creates a missing file empty and leaves an existing one untouched.
    std::ofstream(std::filesystem::path(folder) / (name + ".log"), std::ios::app);
}

void clsUtility::WriteLog(const std::string& folder, const std::string& name, const std::string& text) const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream out(std::filesystem::path(folder) / (name + ".log"), std::ios::app | std::ios::binary);
    if (!out) return;
    // One record per line: line breaks inside the text are written as spaces.
    std::string line = replaceAll(replaceAll(text, "\r", " "), "\n", " ");
    out << "[" << formatDateTime(clock_.now()) << "] " << line << "\n";
}

std::string clsUtility::ChallengeKey() const {
    const std::string key = ReadINI("Setting.ini", "Software", "ChallengeKey");
    return key.empty() ? defaultChallengeKey_ : key;
}

std::string clsUtility::MakeChallenge(const std::string& number, const std::string& key) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The identity is the HMAC message and the key is the secret. Each digest byte becomes two
    // lower-case hex digits, 64 characters for SHA-256.
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(number.data()),
         number.size(), digest, &length);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0f];
    }
    return out;
}

int clsUtility::RandomNumber(int low, int high) {
    // Reversed bounds are swapped, so RandomNumber(9, 1) draws from 1..9 instead of handing the
    // distribution an invalid range.
    if (high < low) std::swap(low, high);
    return std::uniform_int_distribution<int>(low, high)(random_);
}

std::string clsUtility::RegexFind(const std::string& pattern, const std::string& text) const {
    const RE2* re = compiled(pattern);
    if (!re) return {};
    re2::StringPiece input(text), match;
    // Only one submatch, the whole match, is requested, so capture groups in the pattern do not
    // narrow the result.
    if (!re->Match(input, 0, input.size(), RE2::UNANCHORED, &match, 1)) return {};
    return std::string(match.data(), match.size());
}

std::string clsUtility::ExtractSN(const std::string& reply, int terminal) const {
    std::string pattern = ReadINI("Setting.ini", "SN", "Terminal" + std::to_string(terminal));
    if (pattern.empty()) pattern = R"(SN\s*[:=]\s*([^\s,;]+))";
    const RE2* re = compiled(pattern);
    if (!re) return {};
    std::string sn;
    // With a capture group the first group is returned; without one, the whole match is. For "Done
    // SN: 12345. Thanks" the default pattern captures "12345." because '.' is not excluded, and
    // the loop below then trims it to "12345".
    if (re->NumberOfCapturingGroups() >= 1) {
        if (!RE2::PartialMatch(reply, *re, &sn)) return {};
    } else {
        re2::StringPiece input(reply), match;
        if (!re->Match(input, 0, input.size(), RE2::UNANCHORED, &match, 1)) return {};
        sn.assign(match.data(), match.size());
    }
    // A serial number ends a sentence often: drop the full stop.
    while (!sn.empty() && sn.back() == '.') sn.pop_back();
    return sn;
}

void clsUtility::PostText(long handle, const std::string& text) const {
    if (poster_) poster_->PostText(handle, text);
}

} // namespace qovrel
