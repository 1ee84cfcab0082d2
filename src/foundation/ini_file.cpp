/*
 * Reads and rewrites INI text line by line without building a tree. splitLines cuts the content
 * into views, parse classifies each view as a section header, a key=value entry or neither, and
 * find and update walk those lines while tracking whether the current section is the wanted one.
 * read and write wrap them with whole-file I/O. Every view points into the caller's content, so
 * that buffer must outlive the loop using it.
 */
#include "foundation/ini_file.h"

#include "foundation/text.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qovrel::ini {

namespace {

// The views refer into the line given to parse. A blank, comment or malformed line leaves both
// flags false.
struct Line {
    std::string_view raw;
    std::string_view section; // set for "[name]" lines
    std::string_view key;     // set for "key=value" lines
    std::string_view value;
    bool isSection = false;
    bool isEntry = false;
};

std::vector<std::string_view> splitLines(std::string_view content) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Looping while start <= size lets a final piece without a newline be seen, and a trailing
    // newline adds no empty line. For example, "a\nb\n" gives "a","b", while "a\n\nb" gives
    // "a","","b".
    while (start <= content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (end < content.size() || !line.empty()) lines.push_back(line);
        if (end == content.size()) break;
        start = end + 1;
    }
    return lines;
}

Line parse(std::string_view raw) {
    Line l;
    l.raw = raw;
    std::string_view t = trimView(raw);
    if (t.size() >= 3 && t.substr(0, 3) == "\xEF\xBB\xBF") t = trimView(t.substr(3)); // byte-order mark
    if (t.empty() || t.front() == ';') return l;
    // A '[' with no closing ']' yields neither a section nor an entry, so the current section
    // stays as it was.
    if (t.front() == '[') {
        const auto close = t.find(']');
        if (close != std::string_view::npos) {
            l.isSection = true;
            l.section = trimView(t.substr(1, close - 1));
        }
        return l;
    }
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return l;
    l.isEntry = true;
    l.key = trimView(t.substr(0, eq));
    l.value = trimView(t.substr(eq + 1));
    return l;
}

} // namespace

std::optional<std::string> find(std::string_view content, std::string_view section, std::string_view key) {
    bool inSection = false;
    for (std::string_view raw : splitLines(content)) {
        const Line l = parse(raw);
        if (l.isSection) {
            // Each header decides afresh, so a repeated section name reopens the section, and the
            // first matching key in file order wins.
            inSection = equalsNoCase(l.section, section);
        } else if (inSection && l.isEntry && equalsNoCase(l.key, key)) {
            return std::string(l.value);
        }
    }
    return std::nullopt;
}

std::optional<std::string> read(const std::string& path, std::string_view section, std::string_view key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return find(content.str(), section, key);
}

std::string update(std::string_view content, std::string_view section, std::string_view key, std::string_view value) {
    const auto lines = splitLines(content);
    std::string out;
    bool inSection = false, sectionSeen = false, done = false;
    std::size_t insertAt = std::string::npos; // end of the wanted section in `out`
    // Every line is written back with a CRLF ending whatever the input used.
    const std::string entry = std::string(key) + "=" + std::string(value) + "\r\n";
    for (std::string_view raw : lines) {
        const Line l = parse(raw);
        if (l.isSection) {
            // Each time a wanted section closes without the key having been replaced, its end
            // position in out is recorded. With duplicate sections, the last one's end wins.
            if (inSection && !done) insertAt = out.size();
            inSection = equalsNoCase(l.section, section);
            sectionSeen = sectionSeen || inSection;
        } else if (inSection && !done && l.isEntry && equalsNoCase(l.key, key)) {
            out += entry;
            done = true;
            continue;
        }
        out.append(raw);
        out += "\r\n";
    }
    if (done) return out;
    // Content that ends inside the wanted section gets the entry at its very end.
    if (inSection) insertAt = out.size();
    if (sectionSeen && insertAt != std::string::npos) {
        out.insert(insertAt, entry);
        return out;
    }
    // Reached when the section never appeared, including for empty content: a new section holding
    // the entry is appended.
    out += '[';
    out += section;
    out += "]\r\n";
    out += entry;
    return out;
}

bool write(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
    std::string content;
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream s;
            s << in.rdbuf();
            content = s.str();
        }
    }
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Writing to a ".tmp" file and renaming it keeps a failed write from leaving the target
    // half-written. A failed directory creation is ignored here and surfaces as the open failure
    // below.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << update(content, section, key, value);
        if (!out) return false;
    }
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

} // namespace qovrel::ini
