// Money-moving commands answered over the link: a deposit transfer and a points gift.
#include "stdio_fixture.h"

#include <algorithm>

namespace qovrel::test {
namespace {

// R5 sends 25000 of its 150000 deposit to R6, who holds 10000. R5 then gives 200 of its 500 points
// to R6, naming R6 by its phone address.
TEST_F(StdioTest, TransferAndPointsGiftAreAnsweredOverTheLink) {
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    reseller("R6", "Agen Enam", 10000, "agen6@p2p", "UMUM", "R5");
    peer("agen5");
    sql("INSERT INTO configuration (kode, parsing, level) VALUES "
        "('TambahDeposit', 'TRF.<kodereseller>.k<jumlah>.<pin>', 1), ('JualPoin', 'JP.<jumlah>.<tujuan>.<pin>', 10), "
        "('MinimalJumlahTrasferDeposit', '10000', 2), "
        "('BalasanTambahDeposit', 'Kirim Rp.<jumlah> ke <tujuan>, saldo Rp.<deposit>', 2), "
        "('BalasanDepositDitambahkan', 'Terima Rp.<jumlah> dari <reseller>, saldo Rp.<deposit>', 2), "
        "('BalasanJualPoin', 'Poin <poin> ke <tujuan>, sisa <sisapoin>', 2);\n"
        "INSERT INTO reseller_log (kode_reseller, hit) VALUES ('R5', 500);");
    const QovrelRun r = run({"TRF.R6.25000.1234", "JP.200.agen6@p2p.1234"});
    // Each reply must be sent exactly once, not merely at least once.
    auto sent = [&](const std::string& text) { return std::count(r.sent.begin(), r.sent.end(), text) == 1; };
    // Amounts are printed with comma thousands: 150000 - 25000 gives 125,000 for R5, and 10000 +
    // 25000 gives 35,000 for R6.
    EXPECT_TRUE(sent("Kirim Rp.25,000 ke R6, saldo Rp.125,000")) << r.console;
    EXPECT_TRUE(sent("Terima Rp.25,000 dari R5, saldo Rp.35,000")) << r.console;
    // 500 - 200 leaves 300 points with R5. R6 has no reseller_log row beforehand and ends with
    // 200.
    EXPECT_TRUE(sent("Poin 200 ke R6, sisa 300")) << r.console;
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(CONCAT(kode_reseller, ':', deposit) ORDER BY kode_reseller) FROM reseller"),
              "R5:125000,R6:35000");
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(CONCAT(kode_reseller, ':', hit) ORDER BY kode_reseller) FROM reseller_log"),
              "R5:300,R6:200");
    // The transfer records two rows, "1-out" and "1-in", and the gift records one "JUALPOIN" row.
    EXPECT_EQ(count("transaksi", "kode_transaksi IN ('1-out', '1-in', 'JUALPOIN')"), 3u);
}

} // namespace
} // namespace qovrel::test
