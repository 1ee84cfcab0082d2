/*
 * Tests the row writers: SimpanTransaksi adds a transaksi ledger row and returns its id,
 * SimpanOutbox adds an outbox row, HapusJob deletes one job by id, and OnOffTerminal sets a
 * terminal's status by module and number. Every timestamp comes from the context clock.
 */
#include "rules/records.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qovrel::test {
namespace {

class RecordsTest : public DbTest {};

TEST_F(RecordsTest, LedgerRow) {
    // Both datetime columns take ctx->now(), and the quote in keterangan is stored unchanged.
    const auto id = SimpanTransaksi(*ctx, "1", "S10", "08123", "R", "0811", 5000, 4000, 1000, 950, 7, 2, "it's queued");
    Result r = db.query("SELECT * FROM transaksi");
    ASSERT_EQ(r.size(), 1u);
    const Row& row = r.front();
    EXPECT_EQ(row.integer("id"), id);
    EXPECT_EQ(row.text("kode_transaksi"), "1");
    EXPECT_EQ(row.text("datetime_sms"), ctx->now());
    EXPECT_EQ(row.text("datetime_transaksi"), ctx->now());
    EXPECT_EQ(row.text("kode_produk"), "S10");
    EXPECT_EQ(row.text("tujuan"), "08123");
    EXPECT_EQ(row.text("kode_reseller"), "R");
    EXPECT_EQ(row.text("hp_reseller"), "0811");
    EXPECT_EQ(row.integer("deposit_awal"), 5000);
    EXPECT_EQ(row.integer("deposit_akhir"), 4000);
    EXPECT_EQ(row.integer("harga_beli"), 1000);
    EXPECT_EQ(row.integer("harga_dasar"), 950);
    EXPECT_EQ(row.integer("terminal"), 7);
    EXPECT_EQ(row.integer("status"), 2);
    EXPECT_EQ(row.text("keterangan"), "it's queued");
    // Terminal and status are bytes.
    EXPECT_THROW(SimpanTransaksi(*ctx, "1", "-", "-", "R", "-", 0, 0, 0, 0, 256, 1, ""), std::out_of_range);
    EXPECT_THROW(SimpanTransaksi(*ctx, "1", "-", "-", "R", "-", 0, 0, 0, 0, 1, -1, ""), std::out_of_range);
    EXPECT_EQ(count("transaksi"), 1u);
}

TEST_F(RecordsTest, OutboxRowAndJobRemoval) {
    // Single quotes in the outbox text are kept as they are.
    SimpanOutbox(*ctx, "0811", "Trx 'S10' sukses", 1, 5, "S10", "R");
    Result r = db.query("SELECT * FROM outbox");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.front().text("datetime"), ctx->now());
    EXPECT_EQ(r.front().text("tujuan"), "0811");
    EXPECT_EQ(r.front().text("pesan"), "Trx 'S10' sukses");
    EXPECT_EQ(r.front().integer("status"), 1);
    EXPECT_EQ(r.front().integer("terminal"), 5);
    EXPECT_EQ(r.front().text("kode_produk"), "S10");
    EXPECT_EQ(r.front().text("kode_reseller"), "R");

    sql("INSERT INTO job_quenue (datetime, kode_produk, tujuan, pesan, kode_reseller, hp_reseller, terminal) VALUES "
        "(NOW(), '-', '0811', 'a', 'ADMIN', 'ADMIN', 5), (NOW(), '-', '0812', 'b', 'ADMIN', 'ADMIN', 5);");
    // MIN(id) selects the first of the two jobs, the one with pesan 'a'.
    const auto first = leadingNumber(scalar("SELECT MIN(id) FROM job_quenue"));
    HapusJob(*ctx, first);
    EXPECT_EQ(count("job_quenue"), 1u);
    EXPECT_EQ(scalar("SELECT pesan FROM job_quenue"), "b");
    // Deleting an id that no longer exists raises nothing and removes nothing.
    HapusJob(*ctx, first); // already gone: nothing happens
    EXPECT_EQ(count("job_quenue"), 1u);
}

TEST_F(RecordsTest, TerminalOnAndOffByNumberAndModule) {
    sql("INSERT INTO terminal (terminal, modul, status) VALUES (5, 'Qovrel', '1'), (6, 'SMS Sender', '1'), "
        "(7, 'Qovrel', '1');");
    // Both the module and the number must match, so only terminal 5 goes off; terminal 6 is an
    // 'SMS Sender'. Turning 5 on again leaves all three on.
    OnOffTerminal(*ctx, "Qovrel", 5, false);
    OnOffTerminal(*ctx, "Qovrel", 6, false); // terminal 6 is not of that module
    EXPECT_EQ(count("terminal", "status = '0'"), 1u);
    EXPECT_EQ(count("terminal", "terminal = 5 AND status = '0'"), 1u);
    OnOffTerminal(*ctx, "Qovrel", 5, true);
    EXPECT_EQ(count("terminal", "status = '1'"), 3u);
}

} // namespace
} // namespace qovrel::test
