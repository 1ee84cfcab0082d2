#include "services/tickets.h"

#include "services/money_fixture.h"
#include "../rules/other_terminal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;

class TicketTest : public ResellerMoneyTest {
protected:
    // Configures a ticket-ordering minimum of 100000 (LimitDepositDealer), plus reply templates
    // for an accepted order, for a reseller that still has an open ticket, and for a failed
    // confirmation.
    void SetUp() override {
        ResellerMoneyTest::SetUp();
        sql("INSERT INTO configuration (kode, parsing, level) VALUES ('LimitDepositDealer', '100000', 0), "
            "('JawabanPemesananTiketDeposit', 'Transfer Rp.<jumlah> <datetime>', 2), "
            "('JawabanTransaksiUlangTIKET', '<tujuan> masih punya <produk> <datetime>', 2), "
            "('JawabanKonfirmasiTiketGagal', 'Belum masuk Rp.<jumlah> <datetime>', 2);");
    }
    std::vector<std::string> tickets() {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT CONCAT_WS('|', id, tanggal_pesan, tanggal_konfirmasi, msisdn, kode_reseller, "
                                     "tiket, kode_bank, catatan, status) AS x FROM tiket_deposit ORDER BY id"))
            out.push_back(r.text("x"));
        return out;
    }
};

// Tests deposit tickets: each ticket amount is the ordered sum plus the ticket's own id. Orders
// are refused from 21:00 until midnight and below LimitDepositDealer, and concurrent orders from
// two terminals must get distinct amounts. Here the first ticket gets id 11, so 100000 becomes
// 100011 and then 250000 with id 12 becomes 250012. At 20:59:30 ordering is still open.
TEST_F(TicketTest, TicketsAddTheirOwnIdFromElevenOn) {
    PesanTiketDeposit(*ctx, "R1", "r1@p2p", 100000); // the minimum itself
    clock.set("2026-12-13 20:59:30");
    PesanTiketDeposit(*ctx, "R1", "r1@p2p", 250000);
    EXPECT_THAT(tickets(), ElementsAre("11|2026-12-13 10:00:00|2026-12-13 10:00:00|r1@p2p|R1|100011|||0",
                                       "12|2026-12-13 20:59:30|2026-12-13 20:59:30|r1@p2p|R1|250012|||0"));
    // Open tickets are listed before the new one is confirmed.
    EXPECT_THAT(replies("r1@p2p"), ElementsAre("Transfer Rp.100011 2026-12-13 10:00:00",
                                               "R1 masih punya  Rp.100011 2026-12-13 20:59:30",
                                               "Transfer Rp.250012 2026-12-13 20:59:30"));
}

// 21:00:00 and 23:59:59 fall in the closed period, and 99999 is one below the 100000 minimum. None
// of them may write a ticket.
TEST_F(TicketTest, RefusedAfterClosingAndBelowTheMinimum) {
    struct Case {
        const char* time;
        std::int32_t jumlah;
        std::string reply;
    };
    const std::string closed = "Maaf Sistem TIKET Close Pukul 21.00, Untuk ambil tiket Lagi Open Jam 01.00 Terimakasih... ";
    const Case cases[] = {
        {"2026-12-13 21:00:00", 100000, closed + "2026-12-13 21:00:00"},
        {"2026-12-13 23:59:59", 100000, closed + "2026-12-13 23:59:59"},
        {"2026-12-13 10:00:00", 99999, "Pemesanan Tiket Rp.99999 Gagal, Limit Deposit Tiket Rp.100000, 2026-12-13 10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Clears queued replies, so each case checks only its own reply.
        sql("DELETE FROM job_quenue;");
        clock.set(c.time);
        PesanTiketDeposit(*ctx, "R1", "r1@p2p", c.jumlah);
        EXPECT_THAT(replies("r1@p2p"), ElementsAre(c.reply));
    }
    EXPECT_EQ(count("tiket_deposit"), 0u);
    // From midnight on, ordering is open again.
    clock.set("2026-12-14 00:00:00");
    PesanTiketDeposit(*ctx, "R1", "r1@p2p", 100000);
    EXPECT_EQ(count("tiket_deposit"), 1u);
}

// 40 orders of 100000 arrive from two connections at once. Every ticket must equal its id plus
// 100000, and all 40 amounts must differ.
TEST_F(TicketTest, OrdersAtTheSameMomentGetDifferentAmounts) {
    OtherTerminal other(home);
    constexpr int kEach = 20;
    std::thread a([&] {
        for (int i = 0; i < kEach; ++i) PesanTiketDeposit(*ctx, "R1", "r1@p2p", 100000);
    });
    std::thread b([&] {
        for (int i = 0; i < kEach; ++i) PesanTiketDeposit(other.ctx, "R2", "r2@p2p", 100000);
    });
    a.join();
    b.join();
    std::set<std::int64_t> amounts;
    for (const Row& r : db.query("SELECT id, tiket FROM tiket_deposit")) {
        EXPECT_EQ(r.integer("tiket"), r.integer("id") + 100000);
        amounts.insert(r.integer("tiket"));
    }
    EXPECT_EQ(amounts.size(), 2u * kEach);
}

// A failed-confirmation report only fills the template with the amount and time; no ticket row is
// written.
TEST_F(TicketTest, ConfirmationOnlyAnswers) {
    KonfirmasiTiketGagal(*ctx, "R1", "r1@p2p", "BCA", 100011);
    EXPECT_THAT(replies("r1@p2p"), ElementsAre("Belum masuk Rp.100011 2026-12-13 10:00:00"));
    EXPECT_EQ(count("tiket_deposit"), 0u);
}

} // namespace
} // namespace qovrel::test
