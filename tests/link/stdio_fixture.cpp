/*
 * Builds the stdio test fixture. Each test starts from the scratch database with terminal 5's row
 * and the CekDeposit and GantiPin keywords. Helpers add resellers, run the child with the
 * fixture's home, config folder and monitor port, and read the child's log files.
 */
#include "stdio_fixture.h"

#include "foundation/text.h"

#include <fstream>
#include <sstream>

namespace qovrel::test {

void StdioTest::SetUp() {
    DbTest::SetUp();
    sql("INSERT INTO terminal (terminal, modul, status, kode_kelompok, hide) VALUES (5, 'Qovrel', 1, '', 0);\n"
        "INSERT INTO configuration (kode, parsing, level, katakunci, biaya) VALUES "
        "('CekDeposit', 'SALDO.<pin>', 1, '', 0), ('GantiPin', 'GP.<pinbaru>.<pin>', 1, '', 0);");
}

void StdioTest::reseller(const std::string& code, const std::string& name, long deposit, const std::string& identity,
                         const std::string& group, const std::string& upline) {
    // A reseller without an upline is its own upline; every reseller gets the PIN 1234, status 1
    // and level 3.
    db.execute("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, kode_upline, level, "
               "kode_kelompok) VALUES (?, ?, ?, '1234', 1, ?, 3, ?)",
               {code, name, deposit, upline.empty() ? code : upline, group});
    if (identity.empty()) return;
    // The challenge is computed from the lower-cased identity, so the stored row passes the check;
    // TamperedIdentityIsNotProcessed stores a wrong challenge instead.
    const std::string challenge = util->MakeChallenge(toLower(identity), util->ChallengeKey());
    db.execute("INSERT INTO hp_reseller (kode_reseller, hp, challenge, opr) VALUES (?, ?, ?, '')",
               {code, identity, challenge});
}

QovrelRun StdioTest::run(const std::vector<std::string>& input, bool closeInput, int timeoutMs) {
    QovrelOptions o;
    o.home = home;
    o.config = config.path;
    o.password = ScratchDatabase::instance().server().password;
    o.input = input;
    o.closeInput = closeInput;
    o.timeoutMs = timeoutMs;
    o.monitorPort = monitorPort;
    QovrelRun r = runQovrel(o);
    // Tests that expect a non-zero exit or a run stopped by its timeout call runQovrel directly
    // instead.
    EXPECT_TRUE(r.finished) << r.console;
    EXPECT_EQ(r.exitCode, 0) << r.console;
    return r;
}

std::string StdioTest::logText(const std::string& name) const {
    // A missing log file yields an empty string.
    std::ifstream in(home / "log" / (name + ".log"));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace qovrel::test
