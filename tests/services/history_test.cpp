/*
 * Checks the history commands: the day range an interval sets, DETAIL pages of a day's sales or
 * transfers, and CEKTRX for the latest sale to a destination. SetUp builds R1 with its downline R2
 * and an unrelated LAIN, and gives R1 its identity. It also defines the keywords, including a
 * reply whose fourth value, 50, matches what the tests see taken from R1's deposit per answered
 * page. booking writes rows straight into transaksi_, so each test fixes exactly which rows exist.
 * Tests compare queued replies, terminal log lines and R1's deposit.
 */
#include "services/history.h"

#include "account_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// R1 (identity r1@p2p, PIN 1234) with its downline R2 and a reseller LAIN beside it. Today is
// 2026-12-13.
class HistoryTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        reseller("R1", "1234", "R0");
        reseller("R2", "2222", "R1");
        reseller("LAIN", "3333", "R0");
        identity("R1", "r1@p2p");
        keywordsFrom("('CekDetailTransaksi', 'DETAIL', 1, 0), ('CekTransaksi', 'CEKTRX', 1, 0), "
                     "('BalasanCekDetailTransaksi', 'biaya', 2, 50), ('UserTidakDikenal', 'PIN salah', 2, 0)");
    }
    void booking(const std::string& kode, const std::string& when, const std::string& produk, const std::string& tujuan,
                 int harga, int status, const std::string& kodeTransaksi = "1", const std::string& keterangan = "ok",
                 const std::string& sn = "") {
        // Parameters bind in column order. The tests below use kodeTransaksi "1" for sales, and
        // "1-out" and "1-in" for outgoing and incoming deposit movements.
        db.execute("INSERT INTO transaksi_ (kode_transaksi, datetime_transaksi, kode_produk, tujuan, kode_reseller, "
                   "harga_beli, status, keterangan, sn) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {kodeTransaksi, when, produk, tujuan, kode, harga, status, keterangan, sn});
    }
    std::string deposit(const std::string& kode) {
        return scalar("SELECT deposit FROM reseller WHERE kode_reseller = '" + kode + "'");
    }
};

TEST_F(HistoryTest, DayRangeCountsWholeDaysBackFromToday) {
    struct Case {
        const char* interval;
        const char* day;
    };
    // The interval counts whole days back from today. "1" is yesterday, "13" lands in the previous
    // month and "-1" is tomorrow. An empty interval yields the same day as "13".
    for (const Case& c : {Case{"0", "2026-12-13"}, Case{"1", "2026-12-12"}, Case{"13", "2026-11-30"},
                          Case{"-1", "2026-12-14"}, Case{"", "2026-11-30"}}) {
        RentangHari range;
        SetRentang(*ctx, range, c.interval);
        // Each range covers one full calendar day, from midnight to the last second.
        EXPECT_EQ(range.DayStart, std::string(c.day) + " 00:00:00") << c.interval;
        EXPECT_EQ(range.DayEnd, std::string(c.day) + " 23:59:59") << c.interval;
    }
}

TEST_F(HistoryTest, IntervalThatIsNotAWholeNumberLeavesTheRangeAsItStood) {
    // Decimals, words and text shaped like SQL are all rejected alike, and the range keeps the
    // values it had.
    for (const char* interval : {"abc", "1.5", "1 DAY) + INTERVAL (SELECT COUNT(*) FROM reseller"}) {
        RentangHari range{"2026-01-01 00:00:00", "2026-01-01 23:59:59"};
        SetRentang(*ctx, range, interval);
        EXPECT_EQ(range.DayStart, "2026-01-01 00:00:00") << interval;
        EXPECT_EQ(range.DayEnd, "2026-01-01 23:59:59") << interval;
    }
    // Each rejected interval writes one TglMySQL line to the terminal's log, three in all.
    EXPECT_THAT(logLines("Terminal #5"), ElementsAre(HasSubstr("TglMySQL "), HasSubstr("TglMySQL "),
                                                     HasSubstr("TglMySQL ")));
}

TEST_F(HistoryTest, ProductPageIsTheDaysTransactionsNewestFirstWithTheDaysTotal) {
    // Twenty-five counted sales on the day, with seven entries per page. Page 0 holds T125 to
    // T119, page 1 holds T118 to T112, and page 2 holds T111 to T105.
    for (int i = 1; i <= 25; ++i) booking("R1", "2026-12-13 08:00:00", "S10", "T" + std::to_string(100 + i), 10500, 1);
    // Not counted: another status, another day, another reseller, a deposit movement.
    booking("R1", "2026-12-13 09:00:00", "S10", "GAGAL", 10500, 0);
    booking("R1", "2026-12-12 23:59:59", "S10", "KEMARIN", 10500, 1);
    booking("R2", "2026-12-13 09:00:00", "S10", "LAIN", 10500, 1);
    booking("R1", "2026-12-13 09:00:00", "-", "R2", 5000, 1, "1-out");
    // "0" is the interval, meaning today. "trx2" is the kind and page: sales, third page.
    msg("r1@p2p", "DETAIL 0 trx2");
    // The header shows the reseller, the day's count (25) and the date, followed by
    // product=destination pairs.
    EXPECT_THAT(replies(), ElementsAre("r1@p2p|5|R1(25)13-12-2026@ S10=T111, S10=T110, S10=T109, S10=T108, S10=T107, "
                                       "S10=T106, S10=T105"));
    // The one answered page costs 50 of R1's starting 100000.
    EXPECT_EQ(deposit("R1"), "99950");
}

TEST_F(HistoryTest, TransferPageListsDestinationAndAmount) {
    // Ten outgoing transfers of 1000 to 10000, all on the previous day. The page shows nine of
    // them, D10 down to D2, and omits the incoming "1-in" row.
    for (int i = 1; i <= 10; ++i)
        booking("R1", "2026-12-12 10:00:00", "-", "D" + std::to_string(i), 1000 * i, 1, "1-out");
    booking("R1", "2026-12-12 10:00:00", "-", "MASUK", 500, 1, "1-in");
    msg("r1@p2p", "DETAIL 1 saldo");
    EXPECT_THAT(replies(), ElementsAre("r1@p2p|5|R1(10)12-12-2026@ D10=10000, D9=9000, D8=8000, D7=7000, D6=6000, "
                                       "D5=5000, D4=4000, D3=3000, D2=2000"));
}

TEST_F(HistoryTest, EmptyPageUnknownKindAndBadPage) {
    // Three requests: an empty page, an unknown kind and a negative page. Only two are answered,
    // and the third ends as an unhandled message in the log.
    msg("r1@p2p", "DETAIL 3 trx");
    msg("r1@p2p", "DETAIL 0 daftar");
    msg("r1@p2p", "DETAIL 0 trx-1");
    EXPECT_THAT(replies(), ElementsAre("r1@p2p|5|[R1] Tidak ada Data", "r1@p2p|5|[R1] Kode Tidak di terima oleh System"));
    EXPECT_THAT(logLines("Terminal #5"), ElementsAre(HasSubstr("PROSES MASUK LAIN LAIN")));
    // Only a page that was answered costs the fee.
    EXPECT_EQ(deposit("R1"), "100000");
}

TEST_F(HistoryTest, ResellerCodeOfTheFiveWordFormMustBeOwnOrADownline) {
    booking("R2", "2026-12-13 08:00:00", "S5", "0811", 5500, 1);
    booking("LAIN", "2026-12-13 08:00:00", "S5", "0899", 5500, 1);
    // The five-word form puts a reseller code before the interval and needs the PIN. R2 is R1's
    // downline and gets an answer; LAIN is not and is refused.
    msg("r1@p2p", "DETAIL R2 0 trx 1234");
    msg("r1@p2p", "DETAIL LAIN 0 trx 1234");
    EXPECT_THAT(replies(), ElementsAre("r1@p2p|5|R2(1)13-12-2026@ S5=0811",
                                       "r1@p2p|5|[LAIN] Kode Tidak di terima oleh System"));
    // Only the R2 page is charged, so the fee is taken once.
    EXPECT_EQ(deposit("R1"), "99950");
}

TEST_F(HistoryTest, LatestTransactionToADestination) {
    struct Case {
        int status;
        const char* text;
    };
    // Status 1 reads SUKSES, 2 reads MENUNGGU, and both 0 and 3 read GAGAL.
    for (const Case& c : {Case{1, "SUKSES"}, Case{2, "MENUNGGU"}, Case{0, "GAGAL"}, Case{3, "GAGAL"}}) {
        clearReplies();
        sql("DELETE FROM transaksi_;");
        // Around the reported sale sit an older sale to the same destination, a later "-" movement
        // and a later sale by LAIN. None of them is chosen, so the reported row is R1's latest
        // sale.
        booking("R1", "2026-12-13 07:00:00", "S5", "0812", 5500, 1, "1", "lama", "SN0");
        booking("R1", "2026-12-13 09:15:00", "S10", "0812", 10500, c.status, "1", "ket", "SN1");
        booking("R1", "2026-12-13 09:30:00", "-", "0812", 10000, 1);
        booking("LAIN", "2026-12-13 09:45:00", "S20", "0812", 20500, 1);
        msg("r1@p2p", "CEKTRX 0812 1234");
        // The reply quotes product, price, destination, time, status text and the serial number in
        // angle brackets, and ends with the current time.
        EXPECT_THAT(replies(), ElementsAre("r1@p2p|5|Transaksi S10 (Rp.10500).0812 Pada(13-12-2026 09:15:00) Status:" +
                                           std::string(c.text) + ", Dengan SN:<SN1>. 2026-12-13 10:00:00"));
    }
}

TEST_F(HistoryTest, DestinationWithoutTransactionOrWithAnEmptyNote) {
    // Both sales are dated the day before. 0812's note is empty and 0813's is not.
    booking("R1", "2026-12-12 09:15:00", "S10", "0812", 10500, 1, "1", "", "SN1");
    booking("R1", "2026-12-12 09:15:00", "S10", "0813", 10500, 1, "1", "ket", "SN2");
    msg("r1@p2p", "CEKTRX 0812@1 1234");
    msg("r1@p2p", "CEKTRX 0813 1234");
    msg("r1@p2p", "CEKTRX 0813@1 1234");
    // "0813" alone finds nothing, while "0813@1" finds the previous day's sale. 0812 is not found
    // even with "@1".
    EXPECT_THAT(replies(), ElementsAre("r1@p2p|5|Transaksi 0812@1 Tidak ada dalam data 2026-12-13 10:00:00",
                                       "r1@p2p|5|Transaksi 0813 Tidak ada dalam data 2026-12-13 10:00:00",
                                       "r1@p2p|5|Transaksi S10 (Rp.10500).0813 Pada(12-12-2026 09:15:00) Status:SUKSES, "
                                       "Dengan SN:<SN2>. 2026-12-13 10:00:00"));
}

} // namespace
} // namespace qovrel::test
