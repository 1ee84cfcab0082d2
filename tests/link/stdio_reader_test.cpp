// The reader, driven through the program's standard input: what is acknowledged, what is
// processed, how texts are cleaned and translated.
#include "stdio_fixture.h"

#include <algorithm>

namespace qovrel::test {
namespace {

bool sentAcknowledgement(const QovrelRun& r, const std::string& text) {
    return std::any_of(r.sent.begin(), r.sent.end(),
                       [&](const std::string& s) { return s.find("Pesan " + text + " di terima") != std::string::npos; });
}

TEST_F(StdioTest, AcknowledgesOnlyTextsItProcesses) {
    struct Case {
        const char* name;
        std::string peerName, text;
        bool acknowledged;
    };
    const std::string t200 = "PESANPANJANG" + std::string(188, 'x');
    const std::string t201 = t200 + "y";
    const std::vector<Case> cases = {
        {"200 characters from a reseller", "agen5", t200, true},
        {"201 characters from a reseller", "agen5", t201, false},
        {"unknown sender with #", "stranger", "REG#Budi#Jl Mawar", true},
        {"unknown sender without #", "stranger", "REG Budi Jl Mawar", false},
        {"balance inquiry (in the no-acknowledgement list)", "agen5", "saldo 1234", false},
        {"another command", "agen5", "gp 4321 1234", true},
        {"not a keyword", "agen5", "apa kabar", true},
    };
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer(c.peerName);
        const QovrelRun r = run({c.text});
        EXPECT_EQ(sentAcknowledgement(r, c.text), c.acknowledged) << r.console;
        // Every text is shown, processed or not.
        EXPECT_NE(r.console.find("[MESSAGE]\t" + c.text), std::string::npos);
    }
}

TEST_F(StdioTest, AcknowledgementFillsTheTemplate) {
    reseller("R5", "Agen Lima", 1500000, "agen5@p2p");
    peer("agen5");
    setting("Tarsim 2018", "Qovrel Setting", "txReplay #5", "<kodereseller>/<namareseller>/<pesan>/<deposit>/<harga>=");
    const QovrelRun r = run({"apa kabar"});
    ASSERT_FALSE(r.sent.empty()) << r.console;
    EXPECT_EQ(r.sent[0], "R5/Agen Lima/apa kabar/1,500,000/,");
}

TEST_F(StdioTest, ConsoleModeSendsNoAcknowledgement) {
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    peer("agen5");
    setting("Tarsim 2018", "Qovrel Setting", "yConsole #5", "1");
    const QovrelRun r = run({"apa kabar"});
    EXPECT_TRUE(r.sent.empty());
}

TEST_F(StdioTest, CommandWordIsFoundAfterCleaning) {
    // A balance inquiry gets no acknowledgement: its keyword must be found behind the separators.
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    peer("agen5");
    const std::vector<std::string> texts = {"saldo;1234", "saldo,1234", "saldo.1234", "saldo. 1234",
                                            "saldo*1234", "<font>saldo</font> 1234"};
    const QovrelRun r = run(texts);
    for (const auto& t : texts) EXPECT_FALSE(sentAcknowledgement(r, t)) << t;
    EXPECT_TRUE(sentAcknowledgement(run({"saldox;1234"}), "saldox;1234"));
}

TEST_F(StdioTest, MultiComboOffRepliesAndStops) {
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    peer("agen5");
    sql("INSERT INTO configuration (kode, parsing, level) VALUES ('Matikan transaksi multi combo', '1', 2);");
    const QovrelRun r = run({"xl10 a b c d"});
    EXPECT_NE(std::find(r.sent.begin(), r.sent.end(),
                        "Maaf Transaksi multi combo Sedang OFF(Gangguan), Coba Transaksi Seperti Biasanya"),
              r.sent.end())
        << r.console;
    EXPECT_NE(r.console.find("TrxMulti: OFF"), std::string::npos);
}

TEST_F(StdioTest, TamperedIdentityIsNotProcessed) {
    reseller("R5", "Agen Lima", 150000, "");
    sql("INSERT INTO hp_reseller (kode_reseller, hp, challenge) VALUES ('R5', 'agen5@p2p', 'not-the-challenge');");
    peer("agen5");
    const QovrelRun r = run({"apa kabar"});
    const std::string line = "ID agen5@p2p Telah termodifikasi transaksi tidak bisa di proses";
    EXPECT_NE(r.console.find("R5: " + line), std::string::npos) << r.console;
    EXPECT_NE(logText("Terminal #5").find("R5 " + line), std::string::npos);
    EXPECT_EQ(logText("Terminal #5").find("DI LUAR CONFIG"), std::string::npos);
}

TEST_F(StdioTest, ReaderFailureDoesNotStopDelivery) {
    // The deposit read fails inside the reader; the delivery tick must still run afterwards
    // (here it fails too, which its log line shows).
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    peer("agen5");
    sql("INSERT INTO job_quenue (tujuan, pesan, terminal) VALUES ('agen5@p2p', 'menunggu', 5);\n"
        "RENAME TABLE reseller TO reseller_gone;");
    // The job it cannot deliver keeps it running: it is stopped after a few ticks.
    QovrelOptions o;
    o.home = home;
    o.config = config.path;
    o.password = ScratchDatabase::instance().server().password;
    o.input = {"apa kabar"};
    o.closeInput = false;
    o.timeoutMs = 5000;
    runQovrel(o);
    sql("RENAME TABLE reseller_gone TO reseller;");
    const std::string log = logText("Terminal #5");
    // A fault ends the request with the one fault line (what may be a PIN masked).
    EXPECT_NE(log.find("GANGGUAN DATABASE R5 agen5@p2p [apa ***]"), std::string::npos) << log;
    EXPECT_NE(log.find("tmCenterMode @"), std::string::npos) << log;
}

} // namespace
} // namespace qovrel::test
