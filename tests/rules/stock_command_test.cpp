/*
 * Checks the STK command, by which a terminal manager lists a terminal's products with their
 * counters, switches a product row on or off, or sets its counter. StokTerminal takes the sender
 * identity and the text, queues its answer in job_quenue for that sender and changes parsing rows.
 * replies() and rows() read both back after each call, and refusals end with the current time,
 * kNow.
 */
#include "rules/stock_command.h"

#include "support/test_db.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qovrel::test {
namespace {

constexpr const char* kNow = "2026-12-13 10:00:00";

// Terminal 16 serves S10 (counter 30) and S20 (counter 5); terminal 17 serves S10. Senders: a
// master (status 2), a reseller named in Setting.ini, an ordinary reseller and a stranger.
class StockCommandTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, status) VALUES ('M1', 2), ('OPS', 1), ('R1', 1);");
        sql("INSERT INTO hp_reseller (kode_reseller, hp) VALUES ('M1', 'master@p2p'), ('OPS', 'ops@p2p'), "
            "('R1', 'agen@p2p');");
        sql("INSERT INTO parsing (kode_produk, terminal, active, dec_stok) VALUES ('S20', 16, 1, 5), "
            "('S10', 16, 1, 30), ('S10', 17, 1, 7);");
        // The existing Setting.ini is kept and a [Software] section is appended; the entry ' ops
        // ', with spaces and in lower case, still admits OPS in the tests below.
        std::ifstream in(home / "Setting.ini");
        std::string setting((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        writeProgramFile("Setting.ini", setting + "[Software]\r\nTerminalManagers=XX9; ops ,YY\r\n");
    }
    std::vector<std::string> replies(const std::string& to) {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT pesan FROM job_quenue WHERE tujuan = ? ORDER BY id", {to}))
            out.push_back(r.text("pesan"));
        return out;
    }
    std::string rows() {
        // Rows are summarised as product@terminal:active/counter in id order, so a change to any
        // row shows in one string.
        return scalar("SELECT GROUP_CONCAT(CONCAT(kode_produk, '@', terminal, ':', active, '/', dec_stok) ORDER BY id) "
                      "FROM parsing");
    }
    static constexpr const char* kStart = "S20@16:1/5,S10@16:1/30,S10@17:1/7";
};

TEST_F(StockCommandTest, ListSwitchAndCounter) {
    struct Case {
        const char* name;
        std::string text, reply, rows;
    };
    // The list names S10 before S20 though the S20 row was inserted first, and a terminal without
    // rows lists nothing after '='.
    const std::vector<Case> cases = {
        {"list", "STK 16", "Terminal:16=>S10 30>S20 5", kStart},
        {"list of a terminal without rows", "STK 99", "Terminal:99=", kStart},
        {"off", "STK 16 S10 OFF", "OFF Produk :(S10) Terminal 16 Telah Berhasil", "S20@16:1/5,S10@16:0/30,S10@17:1/7"},
        {"on", "STK 16 S10 on", "on Produk :(S10) Terminal 16 Telah Berhasil", kStart},
        {"counter", "STK 16 S10 12", "Update Stok Terminal 16 Produk :(S10) Sejumlah 12 Telah Berhasil",
         "S20@16:1/5,S10@16:1/12,S10@17:1/7"},
        // As the command always did: success is answered whether or not a row matched.
        {"counter of a product the terminal lacks", "STK 16 X5 3",
         "Update Stok Terminal 16 Produk :(X5) Sejumlah 3 Telah Berhasil", kStart},
        // Refused before reaching the table.
        {"counter not a whole number", "STK 16 S10 1x", std::string("Maaf Jumlah Stok 1x Tidak Benar ") + kNow, kStart},
        {"negative counter", "STK 16 S10 -4", std::string("Maaf Jumlah Stok -4 Tidak Benar ") + kNow, kStart},
        {"switch word neither on nor off", "STK 16 S10 ya on",
         std::string("Maaf Perintah ya Tidak Dikenal, Gunakan ON atau OFF ") + kNow, kStart},
    };
    // The master and the manager named in Setting.ini must get the same answer to every case.
    for (const char* sender : {"master@p2p", "ops@p2p"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sender) + ": " + c.name);
            // Each case starts from kStart again, undoing the previous switch or counter.
            sql("DELETE FROM job_quenue;\nUPDATE parsing SET active = 1;\nUPDATE parsing SET dec_stok = 30 WHERE "
                "kode_produk = 'S10' AND terminal = 16;");
            StokTerminal(*ctx, sender, c.text);
            EXPECT_EQ(replies(sender), std::vector<std::string>{c.reply});
            EXPECT_EQ(rows(), c.rows);
        }
    }
}

TEST_F(StockCommandTest, OnlyTerminalManagersMayUseIt) {
    // agen@p2p belongs to R1, an ordinary reseller not named in Setting.ini; stranger@p2p belongs
    // to no reseller.
    for (const char* sender : {"agen@p2p", "stranger@p2p"}) {
        // Even the list form is refused, and no row changes.
        for (const char* text : {"STK 16 S10 OFF", "STK 16 S10 0", "STK 16"}) {
            SCOPED_TRACE(std::string(sender) + ": " + text);
            sql("DELETE FROM job_quenue;");
            StokTerminal(*ctx, sender, text);
            EXPECT_EQ(replies(sender),
                      std::vector<std::string>{std::string("Maaf Perintah Stok Terminal Tidak Di ijinkan ") + kNow});
            EXPECT_EQ(rows(), kStart);
        }
    }
}

TEST_F(StockCommandTest, IncompleteCommandEndsWithoutReply) {
    // A bare STK or a three-word command is ignored with no reply and no change, even from the
    // master.
    for (const char* text : {"STK", "STK 16 OFF", "STK 16 S10"}) {
        StokTerminal(*ctx, "master@p2p", text);
        EXPECT_EQ(count("job_quenue"), 0u) << text;
        EXPECT_EQ(rows(), kStart);
    }
}

} // namespace
} // namespace qovrel::test
