/*
 * Table test of SusunJobText with destination 0812: <tujuan>, <?denom> and <n> are filled, an
 * empty <n> drops with the dot or hash that joins it, doubled or trailing dots collapse, and the
 * suffix is appended. <idpelanggan> is filled only when denom is set, even to 0, and <trxid> is
 * left as it stands.
 */
#include "processing/purchase_job_text.h"

#include <gtest/gtest.h>

namespace qovrel {
namespace {

TEST(SusunJobText, FillsDestinationTagAndOpenNominal) {
    struct Case {
        const char* cmd;
        const char* suffix;
        const char* n;
        std::optional<std::int64_t> denom;
        const char* expected;
    };
    for (const Case& c : {
             Case{"S<?denom>.<tujuan>#<n>", "", "7", 25000, "S25000.0812#7"},
             Case{"S<?denom>.<tujuan>#<n>", "", "", 25000, "S25000.0812"},
             Case{"S10.<tujuan>.<n>", "", "", std::nullopt, "S10.0812"},      // the trailing dot goes with the tag
             Case{"S10.<tujuan>.<n>", "", "3", std::nullopt, "S10.0812.3"},
             Case{"<n>.S10.<tujuan>", "", "", std::nullopt, "S10.0812"},
             Case{"<n>.S10.<tujuan>", "", "9", std::nullopt, "9.S10.0812"},
             Case{"S10 <tujuan> <n> ", "@gw", "", std::nullopt, "S10 0812 @gw"}, // keyword form is trimmed
             Case{"S10.<tujuan>.", "", "", std::nullopt, "S10.0812"},         // one trailing dot dropped
             Case{"S10..<tujuan>", "", "", std::nullopt, "S10.0812"},
             Case{"PLN.<idpelanggan>.<tujuan>", "", "", 0, "PLN.0812.0812"},
             Case{"PLN.<idpelanggan>", "", "", std::nullopt, "PLN.<idpelanggan>"}, // keyword form leaves it
             Case{"S10.<tujuan>.<trxid>", "@10.1.1.1", "", std::nullopt, "S10.0812.<trxid>@10.1.1.1"},
         }) {
        SCOPED_TRACE(c.cmd);
        EXPECT_EQ(SusunJobText(c.cmd, c.suffix, "0812", c.n, c.denom), c.expected);
    }
}

} // namespace
} // namespace qovrel
