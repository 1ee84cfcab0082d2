#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qovrel {

// INI files with the Windows profile semantics the family's files are written for:
// section and key names compare without regard to case, values are trimmed, and a value
// is everything after the first "=" (commas, semicolons and "<...>" included). Lines
// starting with ";" are comments.
namespace ini {

std::optional<std::string> find(std::string_view content, std::string_view section, std::string_view key);

// Reads a file; nullopt when the file, the section or the key is missing.
std::optional<std::string> read(const std::string& path, std::string_view section, std::string_view key);

// Sets key=value in the section, adding the section or key when missing; keeps every other line.
// Returns false when the file cannot be written.
bool write(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

std::string update(std::string_view content, std::string_view section, std::string_view key, std::string_view value);

} // namespace ini
} // namespace qovrel
