// Delivery of this terminal's jobs over the link, the companion's queue, the close sequence
// and what never leaves the terminal (passwords).
#include "stdio_fixture.h"
#include "support/fault_injection.h"

#include <algorithm>

#include "link/qt_env.h"

#include <QUdpSocket>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qovrel::test {
namespace {

// Jobs 5 and 7 belong to terminal 5 and must go out by id, so 5 goes before 7 even though it was
// inserted after; job 6 belongs to terminal 6 and stays queued.
TEST_F(StdioTest, DeliversJobsOldestFirstAndRecordsThem) {
    sql("INSERT INTO job_quenue (id, tujuan, pesan, kode_reseller, terminal) VALUES "
        "(7, 'a@p2p', 'tujuh', 'ADMIN', 5), (5, 'b@p2p', 'lima', 'ADMIN', 5), (6, 'c@p2p', 'lain', 'ADMIN', 6);");
    const QovrelRun r = run({});
    EXPECT_EQ(r.sent, (std::vector<std::string>{"lima", "tujuh"})) << r.console;
    EXPECT_EQ(count("job_quenue", "terminal = 5"), 0u);
    EXPECT_EQ(count("job_quenue", "terminal = 6"), 1u);
    // Each sent job gets an outbox row with status 1 and terminal 5, and the product and reseller
    // codes read back as "-" even though the jobs carry ADMIN.
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(CONCAT(tujuan, ':', pesan, ':', status, ':', terminal, ':', kode_produk, ':', "
                     "kode_reseller) ORDER BY id) FROM outbox"),
              "b@p2p:lima:1:5:-:-,a@p2p:tujuh:1:5:-:-");
    EXPECT_NE(r.console.find("[DESTINATION]\tb@p2p"), std::string::npos);
}

TEST_F(StdioTest, BalanceInquiryIsAnsweredOverTheLink) {
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    peer("agen5");
    // The template uses CRLF line ends; the expected answer below is what it fills to for R5 with
    // no debt and no transactions.
    writeProgramFile("opcode.ini",
                     "[Pesan]\r\nPesan6=Saldo <kodereseller> (<namareseller>) Rp.<deposit><cr><hutang><cr><trx>\r\n");
    // With and without the PIN; a wrong PIN gets no balance.
    const QovrelRun r = run({"SALDO 1234", "saldo", "SALDO 9999"});
    const std::string answer = "Saldo R5 (Agen Lima) Rp.150,000\r\nJmlh Trx [0]\r\n";
    // Exactly two copies are expected, because the fixture gives every reseller the PIN 1234.
    EXPECT_EQ(std::count(r.sent.begin(), r.sent.end(), answer), 2) << r.console;
    const Result recorded = db.query("SELECT COUNT(*) AS n FROM outbox WHERE tujuan = 'agen5@p2p' AND status = 1 "
                                     "AND terminal = 5 AND pesan = ?",
                                     {answer});
    EXPECT_EQ(recorded.firstInteger("n"), 2);
    // Nothing is left queued once the answers have gone out.
    EXPECT_EQ(count("job_quenue"), 0u);
}

TEST_F(StdioTest, TextLayoutFollowsPriority) {
    struct Case {
        const char* prioritas;
        std::string sent;
    };
    // Priority 1 puts one space before the text; priority 0 sends it unchanged.
    for (const Case& c : {Case{"0", "pesan ini"}, Case{"1", " pesan ini"}}) {
        SCOPED_TRACE(c.prioritas);
        setting("ar_sql", "Login", "Prioritas", c.prioritas);
        // The previous iteration's run delivered its job, so each run sees only this one.
        sql("INSERT INTO job_quenue (tujuan, pesan, terminal) VALUES ('a@p2p', 'pesan ini', 5);");
        const QovrelRun r = run({});
        EXPECT_EQ(r.sent, std::vector<std::string>{c.sent}) << r.console;
    }
}

TEST_F(StdioTest, AddsDischargeInformationAndUpline) {
    reseller("R0", "Bos Besar", 0, "");
    reseller("R1", "Agen Satu", 0, "r1@p2p", "G1", "R0");
    setting("ar_sql", "FiturPromo", "NamaUpline", "1");
    sql("INSERT INTO discharge (pengirim, pesan) VALUES ('@#@001G1', 'Promo');\n"
        "INSERT INTO configuration (kode, parsing, level, katakunci) VALUES ('InformasiUmum', '-Info CS-', 2, 'Normal');\n"
        "INSERT INTO job_quenue (tujuan, pesan, kode_reseller, terminal) VALUES ('r1@p2p', 'Saldo 5', 'R1', 5);");
    const QovrelRun r = run({});
    // The discharge row for group G1 appends {Promo}, the InformasiUmum configuration adds -Info
    // CS-, and NamaUpline adds "By" with the name of the upline R0.
    EXPECT_EQ(r.sent, std::vector<std::string>{"Saldo 5{Promo} -Info CS- By Bos Besar"}) << r.console;
    // The general information goes out, but is not part of what is recorded.
    EXPECT_EQ(scalar("SELECT pesan FROM outbox"), "Saldo 5{Promo}  By Bos Besar");
}

TEST_F(StdioTest, EmptyJobIsRecordedAndRemovedWithoutBlockingTheQueue) {
    // Job 1 has empty text, so it is recorded and removed but not sent, and job 2 still goes out
    // in the same run.
    sql("INSERT INTO job_quenue (id, tujuan, pesan, terminal) VALUES (1, 'a@p2p', '', 5), (2, 'a@p2p', 'berikut', 5);");
    const QovrelRun r = run({});
    EXPECT_EQ(r.sent, std::vector<std::string>{"berikut"}) << r.console;
    EXPECT_EQ(count("job_quenue"), 0u);
    EXPECT_EQ(count("outbox", "pesan = ''"), 1u);
    EXPECT_NE(logText("Terminal #5").find("Job 1 to a@p2p has no text"), std::string::npos);
}

TEST_F(StdioTest, SentTextsAreEscapedOneLineEach) {
    // The stored text holds a CRLF and one backslash; the child writes it as one escaped line, and
    // unescapeLine restores the text.
    sql("INSERT INTO job_quenue (tujuan, pesan, terminal) VALUES ('a@p2p', CONCAT('baris1', CHAR(13), CHAR(10), 'c:\\\\x'), 5);");
    QovrelOptions o;
    o.home = home;
    o.config = config.path;
    o.password = ScratchDatabase::instance().server().password;
    const QovrelRun r = runQovrel(o);
    ASSERT_EQ(r.sent.size(), 1u) << r.console;
    EXPECT_EQ(r.sent[0], "baris1\r\nc:\\x");
}

TEST_F(StdioTest, ConsoleModeUsesTheCompanionQueue) {
    // Console mode on terminal 5 turns delivery over to ym_queue instead of the link.
    setting("Tarsim 2018", "Qovrel Setting", "yConsole #5", "1");
    sql("INSERT INTO job_quenue (id, tujuan, pesan, terminal) VALUES (1, 'a@p2p', 'kembar', 5), (2, 'b@p2p', 'kembar', 5);\n"
        "INSERT INTO ym_queue (msisdn, pesan, terminal, trx_id) VALUES "
        "('x', 'dari pendamping;;ekor', 5, 'GetRecvAgen'), ('y', 'untuk pendamping', 5, 'SetCenterYmQueue');");
    const QovrelRun r = run({});
    EXPECT_TRUE(r.sent.empty());
    EXPECT_EQ(count("job_quenue"), 0u);
    // Both jobs are recorded in outbox, but the second identical text is written to ym_queue only
    // once and is reported as a duplicate.
    EXPECT_EQ(count("outbox"), 2u);
    EXPECT_EQ(count("ym_queue", "pesan = 'kembar' AND trx_id = 'SetCenterYmQueue' AND terminal = 5"), 1u);
    EXPECT_NE(r.console.find("Info: Duplicate Detected :kembar"), std::string::npos) << r.console;
    // The companion's row is read (up to its ";;") and removed; this program's own is never read back.
    EXPECT_NE(r.console.find("[MESSAGE]\tdari pendamping\n"), std::string::npos) << r.console;
    EXPECT_EQ(count("ym_queue", "trx_id = 'GetRecvAgen'"), 0u);
    EXPECT_EQ(r.console.find("[MESSAGE]\tuntuk pendamping"), std::string::npos);
}

TEST_F(StdioTest, ASentJobWhoseRecordFailsIsNotSentAgain) {
    // A trigger on outbox inserts makes every attempt to record the sent job fail.
    FailingTrigger fault(db, "outbox", "BEFORE INSERT", "1", 1644, "45000");
    sql("INSERT INTO job_quenue (tujuan, pesan, terminal) VALUES ('agen5@p2p', 'sekali saja', 5);");
    QovrelOptions o;
    o.home = home;
    o.config = config.path;
    o.password = ScratchDatabase::instance().server().password;
    // Standard input stays open, so the program keeps ticking and would resend the job if it were
    // not held back.
    o.closeInput = false;
    o.timeoutMs = 4000; // eight ticks
    const QovrelRun r = runQovrel(o);
    EXPECT_EQ(std::count(r.sent.begin(), r.sent.end(), "sekali saja"), 1) << r.console;
    const std::string log = logText("Terminal #5");
    const auto first = log.find("was sent but could not be recorded");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("was sent but could not be recorded", first + 1), std::string::npos) << log;
    EXPECT_EQ(count("job_quenue"), 1u); // still there: nothing recorded, nothing lost
}

TEST_F(StdioTest, MissingTerminalRowClosesTheProgramAndSaysWhy) {
    // Without its terminal row the program exits at start with code 3 within 10 seconds, even with
    // standard input left open.
    sql("DELETE FROM terminal;");
    QovrelOptions o;
    o.home = home;
    o.config = config.path;
    o.password = ScratchDatabase::instance().server().password;
    o.closeInput = false;
    o.timeoutMs = 20000;
    const QovrelRun r = runQovrel(o);
    ASSERT_TRUE(r.finished) << r.console;
    EXPECT_LT(r.seconds, 10.0);
    EXPECT_EQ(r.exitCode, 3) << r.console;
    EXPECT_NE(r.console.find("Terminal #5 has no row in the terminal table"), std::string::npos) << r.console;
}

TEST_F(StdioTest, SecondCopyOfTheTerminalIsRefused) {
    // A lease that expires an hour from now belongs to a copy that is still alive.
    sql("INSERT INTO terminal_lease (terminal, host, pid, token, since, expires) "
        "VALUES (5, 'kasir-2', 1234, 'first-copy', '2026-01-02 03:04:05', NOW() + INTERVAL 1 HOUR);");
    QovrelOptions o;
    o.home = home;
    o.config = config.path;
    o.password = ScratchDatabase::instance().server().password;
    o.input = {"apa kabar"};
    const QovrelRun r = runQovrel(o);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 3) << r.console;
    EXPECT_NE(r.console.find("Terminal #5 is already running (host kasir-2, process 1234, since 2026-01-02 03:04:05)"),
              std::string::npos)
        << r.console;
    // The running copy's rows are left as they were.
    EXPECT_EQ(count("terminal", "terminal = 5 AND status = 1"), 1u);
    EXPECT_EQ(count("terminal_lease", "token = 'first-copy'"), 1u);

    // Once the first copy has let go, the terminal starts, and gives the lease back when it closes.
    sql("DELETE FROM terminal_lease;");
    // run() also checks that this second start finishes with exit code 0.
    run({"apa kabar"});
    EXPECT_EQ(count("terminal_lease"), 0u);
}

TEST_F(StdioTest, CloseSequenceAndNoSecretsInOutput) {
    QUdpSocket monitor;
    // A UDP socket on the monitor's local address, with a port chosen by the system, receives the
    // datagrams the child sends.
    ASSERT_TRUE(monitor.bind(QtMonitor::localAddress(), 0));
    monitorPort = monitor.localPort();
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    peer("agen5");
    const std::string linkPassword = "link-Geheim-77";
    setting("Tarsim 2018", "Qovrel Setting", "Qovrel Center PWD #5", linkPassword);
    // The database password given on the command line, not in the environment.
    const std::string dbPassword = ScratchDatabase::instance().server().password;
    QovrelOptions o;
    o.home = home;
    o.config = config.path;
    // The database password is appended to the terminal name after the last @@, and the
    // environment password is empty, so only the command line carries it.
    o.terminal = "Terminal #5@@Test@@1@@" + dbPassword;
    o.password = "";
    o.input = {"apa kabar"};
    o.monitorPort = monitorPort;
    const QovrelRun r = runQovrel(o);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.console;
    EXPECT_NE(r.console.find("Database: Connected"), std::string::npos) << r.console;
    // The password given on the command line is blanked in the running program's arguments.
    EXPECT_NE(r.cmdline.find("Terminal #5@@Test@@1@@xxx"), std::string::npos) << r.cmdline;
    EXPECT_EQ(r.cmdline.find(dbPassword), std::string::npos) << r.cmdline;

    std::vector<std::string> datagrams;
    // The loop runs after the child has exited and takes whatever datagrams are queued on the
    // socket.
    while (monitor.hasPendingDatagrams()) {
        QByteArray d(static_cast<int>(monitor.pendingDatagramSize()), '\0');
        monitor.readDatagram(d.data(), d.size());
        datagrams.push_back(d.toStdString());
    }
    ASSERT_GE(datagrams.size(), 3u);
    // The first and last datagrams report the node up and down; the second is the read of "apa
    // kabar" from agen5@p2p for R5 and must end in @=2.
    EXPECT_EQ(datagrams.front(), "NODE@=1@=True");
    EXPECT_EQ(datagrams.back(), "NODE@=1@=False");
    EXPECT_EQ(datagrams[1].rfind("Read Qovrel Terminal #5@=agen5@p2p@=R5@=apa kabar@=", 0), 0u) << datagrams[1];
    EXPECT_EQ(datagrams[1].substr(datagrams[1].size() - 3), "@=2");

    // Closing sets the terminal's status from 1 back to 0.
    EXPECT_EQ(scalar("SELECT status FROM terminal WHERE terminal = 5"), "0");
    std::ifstream in(home / "log" / "Set.log");
    std::ostringstream setLog;
    setLog << in.rdbuf();
    EXPECT_NE(setLog.str().find("[Test]"), std::string::npos) << setLog.str();
    EXPECT_NE(setLog.str().find("[Qovrel]"), std::string::npos);
    EXPECT_NE(setLog.str().find("1=NC"), std::string::npos);

    // Every output channel is joined, so one search covers the console, the terminal log, Set.log,
    // the sent texts and the datagrams.
    std::string everything = r.console + logText("Terminal #5") + setLog.str();
    for (const auto& s : r.sent) everything += s;
    for (const auto& d : datagrams) everything += d;
    EXPECT_EQ(everything.find(dbPassword), std::string::npos);
    EXPECT_EQ(everything.find(linkPassword), std::string::npos);
}

} // namespace
} // namespace qovrel::test
