#pragma once

#include "foundation/config_values.h"
#include "processing/cls_proses.h"
#include "processing/purchase_handlers.h"
#include "rules/reply.h"
#include "services/account_commands.h"
#include "support/test_db.h"

#include <string>
#include <vector>

namespace qovrel::test {

// The account commands of terminal 5 behind a message processor, as the link reader hands texts
// to it. Link identities ("...@p2p") are served by terminal 5 when the sender is chosen
// automatically. Today is 2026-12-13 10:00:00.
class AccountTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO terminal (terminal, modul, status) VALUES (5, 'Qovrel', 1), (11, 'SMS Sender', 1);");
        store.save("ar_sql", "Tarsim Media", "ValueTerminal #5", "5");
    }

    // Loads the keywords of the configuration rows written so far.
    void keywordsFrom(const std::string& rows) {
        sql("INSERT INTO configuration (kode, parsing, level, biaya) VALUES " + rows + ";");
        getConfig(*ctx);
    }
    void reseller(const std::string& code, const std::string& pin, const std::string& upline = "", int level = 3,
                  const std::string& group = "UMUM", long deposit = 100000, int status = 1) {
        db.execute("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, kode_upline, level, "
                   "kode_kelompok) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                   {code, "Nama " + code, deposit, pin, status, upline, level, group});
    }
    void identity(const std::string& code, const std::string& hp) {
        db.execute("INSERT INTO hp_reseller (kode_reseller, hp, challenge) VALUES (?, ?, ?)",
                   {code, hp, util->MakeChallenge(hp, util->ChallengeKey())});
    }
    // A request text from `number` as the reader hands it on.
    void msg(const std::string& number, const std::string& text) {
        proses.ProsesSMSmasuk(KodeResellerDariHP(*ctx, number), number, text, ctx->now(), 1, 5);
    }
    // Every queued reply, oldest first, as "recipient|terminal|text".
    std::vector<std::string> replies() {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT tujuan, terminal, pesan FROM job_quenue WHERE kode_produk = '-' ORDER BY id"))
            out.push_back(r.text("tujuan") + "|" + r.text("terminal") + "|" + r.text("pesan"));
        return out;
    }
    void clearReplies() { sql("DELETE FROM job_quenue;"); }

    NoPurchaseHandlers purchase;
    AccountCommands commands{*ctx};
    ClsProses proses{*ctx, purchase, commands};
};

} // namespace qovrel::test
