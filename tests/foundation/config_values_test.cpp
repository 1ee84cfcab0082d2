/*
 * Checks the configuration-table readers against rows inserted in SetUp. getConfig builds the
 * keyword table that KodePerintah searches by a command's first word, and Balasan, GGantiPin,
 * TerminalCenterSebagaiSender and InformasiUmum each read a single value through the shared
 * context. The tests also check the log lines and monitor datagrams these readers leave behind.
 */
#include "foundation/config_values.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

class ConfigValuesTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Two rows share a first word that differs only in case, a numeric value sits at a command
        // level, and of the three InformasiUmum rows only two carry katakunci 'Normal'.
        sql("INSERT INTO configuration (kode, parsing, level, katakunci) VALUES "
            "('CekHarga', 'CEKHARGA.<kodeproduk>.<pin>', 1, ''),"
            "('HargaLain', 'cekharga.<pin>', 0, ''),"
            "('Saldo', 'SAL.<pin>', 10, ''),"
            "('Tersembunyi', 'RAHASIA.<pin>', 2, ''),"
            "('NilaiPerPoin', '100', 10, ''),"
            "('GantiPin', 'GP.<pinlama>.<pinbaru>', 1, ''),"
            "('InformasiUmum', 'Info lama', 2, 'Normal'),"
            "('InformasiUmum', 'Info baru', 2, 'Normal'),"
            "('InformasiUmum', 'Bukan normal', 2, 'Lain'),"
            "('Terminal Center sebagai Sender', '1', 2, '');");
    }
};

TEST_F(ConfigValuesTest, KeywordTableByFirstWordWithoutRegardToCase) {
    getConfig(*ctx);
    EXPECT_EQ(keywords.KodePerintah("cekharga"), "CekHarga");
    EXPECT_EQ(keywords.KodePerintah("CEKHARGA"), "CekHarga"); // the first row keeps the keyword
    EXPECT_EQ(keywords.KodePerintah("sal"), "Saldo");
    EXPECT_EQ(keywords.KodePerintah("RAHASIA"), "NC"); // level 2 is not a command
    EXPECT_EQ(keywords.KodePerintah("100"), "NC");     // numeric settings are skipped even at level 10
    EXPECT_EQ(keywords.KodePerintah("GP"), "GantiPin");
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 1u);
    // Exactly one log line is written, and it names HargaLain, the row whose keyword collided with
    // one already in the table.
    EXPECT_NE(lines[0].find("addConfig HargaLain, cekharga @"), std::string::npos);
}

TEST_F(ConfigValuesTest, TemplatesAndFlags) {
    EXPECT_EQ(Balasan(*ctx, "GantiPin"), "GP.<pinlama>.<pinbaru>");
    EXPECT_EQ(Balasan(*ctx, "TidakAda"), "");
    // A quoted condition passed as the code matches no row, so the answer is empty rather than
    // some row's template.
    EXPECT_EQ(Balasan(*ctx, "' OR '1'='1"), "");
    EXPECT_EQ(GGantiPin(*ctx), "GP");
    EXPECT_TRUE(TerminalCenterSebagaiSender(*ctx));
    InformasiUmum(*ctx);
    // Of the two 'Normal' rows the one inserted later is chosen, and the 'Lain' row never is.
    EXPECT_EQ(rt.informasiUmum, "Info baru");
}

TEST_F(ConfigValuesTest, GeneralInformationKeepsItsValueWhenThereIsNoRowOrTheQueryFails) {
    rt.informasiUmum = "tetap";
    sql("DELETE FROM configuration WHERE kode = 'InformasiUmum';");
    InformasiUmum(*ctx);
    EXPECT_EQ(rt.informasiUmum, "tetap");
    // With the connection closed the query fails, yet the value stays as it was and exactly one
    // broadcast datagram reports the failure.
    db.close();
    InformasiUmum(*ctx);
    EXPECT_EQ(rt.informasiUmum, "tetap");
    ASSERT_EQ(monitor.datagrams.size(), 1u);
    EXPECT_EQ(monitor.datagrams[0].rfind("Terminal #5 BroadCase ", 0), 0u);
}

} // namespace
} // namespace qovrel::test
