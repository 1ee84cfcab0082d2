/*
 * Tests the ini helpers in memory (find and update on text) and on disk (write and read on a
 * path). Section and key names match without regard to case, and find gives nothing when the
 * section or the key is absent.
 */
#include "foundation/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace qovrel {
namespace {

// The text uses CRLF line ends and starts with a comment line; its values hold commas, semicolons
// and angle-bracket placeholders.
const char* kOpcode =
    "; comment\r\n"
    "[Pesan]\r\n"
    "Pesan1 = Format salah, ketik: <kode>.<tujuan>.<pin> ; contoh S10.0812.1234 \r\n"
    "dllPin=PIN salah, <kodereseller>,<pin>\r\n"
    "[Kode Prefix]\r\n"
    "0856=S;I\r\n"
    "[reseller]\r\n"
    "LimitHp=3\r\n";

TEST(IniFile, ValuesKeepCommasSemicolonsAndPlaceholders) {
    // The " ; contoh ..." tail stays part of the value, so a semicolon after the equals sign is
    // not a comment; only the trailing space is trimmed.
    EXPECT_EQ(ini::find(kOpcode, "Pesan", "Pesan1"), "Format salah, ketik: <kode>.<tujuan>.<pin> ; contoh S10.0812.1234");
    EXPECT_EQ(ini::find(kOpcode, "pesan", "DLLPIN"), "PIN salah, <kodereseller>,<pin>");
    EXPECT_EQ(ini::find(kOpcode, "KODE PREFIX", "0856"), "S;I");
    EXPECT_EQ(ini::find(kOpcode, "Reseller", "LimitHp"), "3");
}

TEST(IniFile, MissingSectionOrKeyIsNothing) {
    EXPECT_FALSE(ini::find(kOpcode, "Pesan", "Pesan9"));
    EXPECT_FALSE(ini::find(kOpcode, "Nope", "Pesan1"));
    // A key is found only in its own section.
    EXPECT_FALSE(ini::find(kOpcode, "Reseller", "Pesan1")); // key of another section
}

TEST(IniFile, WriteReplacesAddsAndKeepsTheRest) {
    // Lower-case names still replace the existing key. Adding a key to a section, or a new
    // section, leaves the other entries as they were.
    std::string text = ini::update(kOpcode, "reseller", "limithp", "5");
    EXPECT_EQ(ini::find(text, "Reseller", "LimitHp"), "5");
    text = ini::update(text, "Pesan", "Pesan2", "Sudah diproses, <tujuan>");
    EXPECT_EQ(ini::find(text, "Pesan", "Pesan2"), "Sudah diproses, <tujuan>");
    EXPECT_EQ(ini::find(text, "Pesan", "dllPin"), "PIN salah, <kodereseller>,<pin>");
    text = ini::update(text, "Qovrel", "7", "Terminal #7");
    EXPECT_EQ(ini::find(text, "Qovrel", "7"), "Terminal #7");
    EXPECT_EQ(ini::find(text, "Kode Prefix", "0856"), "S;I");
}

TEST(IniFile, WriteCreatesTheFileAndItsFolder) {
    const auto dir = std::filesystem::temp_directory_path() / ("qovrel-ini-" + std::to_string(::getpid()));
    const auto path = (dir / "Log" / "Set.log").string();
    // write creates the missing Log folder before the file.
    ASSERT_TRUE(ini::write(path, "Qovrel", "3", "NC"));
    EXPECT_EQ(ini::read(path, "Qovrel", "3"), "NC");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace qovrel
