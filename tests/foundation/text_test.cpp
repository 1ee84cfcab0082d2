/*
 * Table-driven checks of the text helpers: amount formatting, reading the number at the start of a
 * text, splitting, filling templates, escaping for LIKE and case-insensitive comparison.
 */
#include "foundation/db/value.h"
#include "foundation/text.h"

#include <gtest/gtest.h>

namespace qovrel {
namespace {

TEST(FormatAmount, GroupsThousandsAndLeavesZeroEmpty) {
    // Zero becomes an empty string, not "0". The smallest long long is grouped without overflowing
    // on negation.
    const std::pair<long long, const char*> cases[] = {
        {0, ""}, {5, "5"}, {999, "999"}, {1000, "1,000"}, {25000, "25,000"}, {1234567, "1,234,567"},
        {-1500, "-1,500"}, {2147483647LL, "2,147,483,647"}, {-9223372036854775807LL - 1, "-9,223,372,036,854,775,808"}};
    for (const auto& [amount, expected] : cases) EXPECT_EQ(formatAmount(amount), expected) << amount;
}

TEST(LeadingNumber, TakesTheNumericStartOfAText) {
    const std::pair<const char*, long long> cases[] = {
        {"12abc", 12}, {"abc", 0}, {"", 0}, {" -5", -5}, {"7.9", 7}, {"+3", 3}, {"99999999999999999999999", 9223372036854775807LL}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(leadingNumber(text), expected) << text;
    EXPECT_TRUE(isWholeNumber(" 42 "));
    EXPECT_FALSE(isWholeNumber("4a"));
    EXPECT_FALSE(isWholeNumber(""));
}

TEST(Text, SplitKeepsEmptyPiecesLikeTheFamilysSplit) {
    EXPECT_EQ(split("a..b", "."), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(split("", "."), (std::vector<std::string>{""}));
    // A multi-character separator is matched whole, so ";;" splits "x;;y;;5" into three pieces.
    EXPECT_EQ(split("x;;y;;5", ";;"), (std::vector<std::string>{"x", "y", "5"}));
}

TEST(Text, TemplateReplacesEveryOccurrenceAndLeavesUnknownPlaceholders) {
    // The "<a>" put in for "<b>" is not replaced again, so replacement text is not scanned, and
    // the unknown "<c>" is kept.
    EXPECT_EQ(fillTemplate("<a> dan <a> <b> <c>", {{"<a>", "1"}, {"<b>", "<a>"}}), "1 dan 1 <a> <c>");
}

// Backslash, percent and underscore each get a backslash in front.
TEST(Text, LikeValuesAreEscaped) { EXPECT_EQ(escapeLike("R1%_\\"), "R1\\%\\_\\\\"); }

TEST(Text, CaseInsensitiveHelpers) {
    EXPECT_TRUE(equalsNoCase("CekHarga", "CEKHARGA"));
    EXPECT_TRUE(startsWithNoCase("Terminal #5", "terminal #"));
    // Both the upper-case and the lower-case "m" are removed.
    EXPECT_EQ(replaceAllNoCase("xMx m", "m", ""), "xx ");
}

} // namespace
} // namespace qovrel
