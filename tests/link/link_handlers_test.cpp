// The link's events and buttons as the bridge handles them (the component's signals are
// raised directly; nothing is linked).
#include "bridge_fixture.h"
#include "p2p/devp2p.h"

#include <QThread>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qovrel::test {
namespace {

// Records each consoleLine as "label: text" so tests can match exact lines. started connects this
// before load, so lines written while loading are kept too.
class LinkHandlersTest : public BridgeTest {
protected:
    std::vector<std::string> consoleLines;
    Bridge& started() {
        Bridge& b = makeBridge();
        QObject::connect(&b, &Bridge::consoleLine, [this](const QString& l, const QString& t) {
            consoleLines.push_back((l + ": " + t).toStdString());
        });
        b.load();
        return b;
    }
    bool console(const std::string& line) const {
        return std::find(consoleLines.begin(), consoleLines.end(), line) != consoleLines.end();
    }
};

// The fifteenth ping emits pingCleared before its own line. The counter is reset to 0 and then
// becomes 1; in the other order it would end at 0.
TEST_F(LinkHandlersTest, FifteenthPingClearsTheList) {
    Bridge& b = started();
    int lines = 0;
    QObject::connect(&b, &Bridge::pingLine, [&](const QString& l) {
        EXPECT_TRUE(l.endsWith("] PING"));
        ++lines;
    });
    QObject::connect(&b, &Bridge::pingCleared, [&] { lines = 0; });
    for (int i = 0; i < 14; ++i) emit b.link().Ping();
    EXPECT_EQ(lines, 14);
    emit b.link().Ping();
    EXPECT_EQ(lines, 1);
}

TEST_F(LinkHandlersTest, SearchServerComesFromTheSettings) {
    writeProgramFile("Setting.ini", [&] {
        std::ifstream in(home / "Setting.ini");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) +
               "[Software]\r\nSearchHost=127.0.0.1:18002\r\n";
    }());
    Bridge& b = started();
    EXPECT_EQ(b.serverHost(), "NC");
    b.btnSearch_Click();
    EXPECT_EQ(b.link().SearchHost(), "127.0.0.1");
    EXPECT_EQ(b.link().SearchPort(), 18002);
    b.setSearchHost("search.example.net");
    b.btnSearch_Click();
    EXPECT_EQ(b.link().SearchHost(), "search.example.net");
    EXPECT_EQ(b.link().SearchPort(), 8002);
    QtSettingsStore().save("Qovrel-Bridge", "Setting", "Kestrin #5", "NC");
}

TEST_F(LinkHandlersTest, LinkEventsSetTheState) {
    Bridge& b = started();
    // Stopped: only the start button and the fields.
    const ButtonStates stopped = b.buttons();
    EXPECT_TRUE(stopped.start && stopped.fields);
    EXPECT_FALSE(stopped.stop || stopped.search || stopped.connect || stopped.sendText || stopped.add);

    // The second argument of SearchDone is kept as the peer descriptor.
    emit b.link().SearchDone("Tarsim", "<peer name=\"Tarsim\"/>", "1", 0);
    EXPECT_TRUE(console("SEARCH done: remote IP set."));
    EXPECT_EQ(b.descriptor(), "<peer name=\"Tarsim\"/>");

    // A nonzero error leaves the link down and writes the error's text after "CONNECT FAILED: ".
    emit b.link().LinkDone("127.0.0.1", 4000, p2p::ErrPeerOffline);
    EXPECT_TRUE(console("CONNECT FAILED: " + p2p::devP2P::ErrorText(p2p::ErrPeerOffline).toStdString()));
    EXPECT_FALSE(b.linkUp());

    // Error 0 brings both link and login up and sets readerReady to 1.
    emit b.link().LinkDone("127.0.0.1", 4000, 0);
    EXPECT_TRUE(b.linkUp());
    EXPECT_TRUE(b.loggedIn());
    EXPECT_EQ(b.readerReady(), 1);
    EXPECT_EQ(b.descriptor(), ""); // a later login starts with a new search

    // Stopped drops both link and login and writes the DISCONNECTED line.
    emit b.link().Stopped(p2p::ErrConnectionLost);
    EXPECT_TRUE(console("p2p_Stopped: DISCONNECTED"));
    EXPECT_FALSE(b.linkUp());
    EXPECT_FALSE(b.loggedIn());
}

TEST_F(LinkHandlersTest, DeliveryWaitsWhileTheLinkIsDown) {
    sql("INSERT INTO job_quenue (tujuan, pesan, terminal) VALUES ('a@p2p', 'tunggu', 5);");
    Bridge& b = started();
    // With the link down, the tick writes a failure line for the job's target and keeps the job,
    // so outbox stays empty.
    b.centreModeTick();
    EXPECT_EQ(count("job_quenue"), 1u);
    EXPECT_EQ(count("outbox"), 0u);
    EXPECT_TRUE(std::any_of(consoleLines.begin(), consoleLines.end(), [](const std::string& l) {
        return l.rfind("a@p2p: Send MSG Gagal... a@p2p NCPesan GAGAL Terkirim ke NC ", 0) == 0;
    }));
    // Linked, but the component refuses the text (it is not really linked): the job stays.
    emit b.link().LinkDone("127.0.0.1", 4000, 0);
    b.centreModeTick();
    EXPECT_EQ(count("job_quenue"), 1u);
    EXPECT_EQ(count("outbox"), 0u);
    // The refused send leaves readerReady at 1, as the successful LinkDone set it.
    EXPECT_EQ(b.readerReady(), 1);
}

// The most jobs one tick delivers is a per-terminal setting; they go in id order, and a job the
// link does not take ends the tick so that none overtakes it.
TEST_F(LinkHandlersTest, JobsPerTickFollowTheSetting) {
    struct Case {
        const char* setting; // empty: not set
        std::size_t perTick;
    };
    // Unset and "0" both give one job per tick. "5000" is limited only by the five queued jobs.
    const Case cases[] = {{"", 1}, {"3", 3}, {"0", 1}, {"5000", 5}};
    for (const Case& c : cases) {
        QtSettingsStore store;
        // With yConsole #5 at 1, the tick moves jobs into ym_queue, so the count taken shows the
        // setting alone.
        store.save("Tarsim 2018", "Qovrel Setting", "yConsole #5", "1");
        if (*c.setting) store.save("Tarsim 2018", "Qovrel Setting", "Qovrel Jobs Per Tick #5", c.setting);
        sql("DELETE FROM job_quenue;\nDELETE FROM ym_queue;\nDELETE FROM outbox;");
        // Ids are inserted out of order so that delivery in id order reads j3,j4,j5,j8,j9.
        sql("INSERT INTO job_quenue (id, tujuan, pesan, terminal) VALUES (9, 'a@p2p', 'j9', 5), (3, 'a@p2p', 'j3', 5),"
            "(5, 'a@p2p', 'j5', 5), (4, 'a@p2p', 'j4', 5), (8, 'a@p2p', 'j8', 5);");
        Bridge& b = started();
        b.centreModeTick();
        const std::string firstTick = scalar("SELECT GROUP_CONCAT(pesan ORDER BY id) FROM ym_queue");
        const std::string expected[] = {"j3", "j3,j4", "j3,j4,j5", "j3,j4,j5,j8", "j3,j4,j5,j8,j9"};
        // For setting "3", perTick 3 picks expected[2] "j3,j4,j5" and leaves 5 - 3 = 2 jobs.
        EXPECT_EQ(firstTick, expected[c.perTick - 1]) << c.setting;
        EXPECT_EQ(count("job_quenue"), 5 - c.perTick) << c.setting;
        // Closes this bridge before the next case builds another. The settings are reset so later
        // tests start with yConsole 0 and one job per tick.
        TearDown();
        store.save("Tarsim 2018", "Qovrel Setting", "yConsole #5", "0");
        store.save("Tarsim 2018", "Qovrel Setting", "Qovrel Jobs Per Tick #5", "1");
    }

    // Link mode with the link down: the first job fails and the tick ends there.
    QtSettingsStore().save("Tarsim 2018", "Qovrel Setting", "Qovrel Jobs Per Tick #5", "3");
    consoleLines.clear();
    sql("INSERT INTO job_quenue (tujuan, pesan, terminal) VALUES ('a@p2p', 'x', 5), ('a@p2p', 'y', 5);");
    Bridge& b = started();
    // Three jobs per tick are allowed here, yet only one failure line appears and both jobs stay,
    // because the first refused job ends the tick.
    b.centreModeTick();
    EXPECT_EQ(std::count_if(consoleLines.begin(), consoleLines.end(),
                            [](const std::string& l) { return l.find("Send MSG Gagal") != std::string::npos; }),
              1);
    EXPECT_EQ(count("job_quenue"), 2u);
    QtSettingsStore().save("Tarsim 2018", "Qovrel Setting", "Qovrel Jobs Per Tick #5", "1");
}

TEST_F(LinkHandlersTest, ConsoleModeLoginStartsTheCompanion) {
    QtSettingsStore().save("Tarsim 2018", "Qovrel Setting", "yConsole #5", "1");
    // Status starts at 0, which shows that LoginSwitch itself sets it to 1.
    sql("UPDATE terminal SET status = 0 WHERE terminal = 5;");
    Bridge& b = started();
    // No Companion is set in Setting.ini yet, so the console gets a missing-companion line whose
    // path holds "Qovrel___". Roduze is written as this terminal's name.
    b.LoginSwitch();
    EXPECT_TRUE(std::any_of(consoleLines.begin(), consoleLines.end(), [](const std::string& l) {
        return l.rfind("Service: Program pendamping tidak ada: ", 0) == 0 && l.find("Qovrel___") != std::string::npos;
    }));
    EXPECT_EQ(util->ReadINI("Setting.ini", "Software", "Roduze"), "Terminal #5");
    EXPECT_EQ(scalar("SELECT status FROM terminal WHERE terminal = 5"), "1");
    EXPECT_TRUE(b.loggedIn());

    // A companion that is there is started with the terminal number.
    const auto marker = home / "companion-ran";
    // The script writes its first argument to the marker, so the file holds what the bridge passed
    // it.
    writeProgramFile("companion.sh", "#!/bin/sh\necho \"$1\" > '" + marker.string() + "'\n");
    std::filesystem::permissions(home / "companion.sh", std::filesystem::perms::owner_all);
    util->WriteINI("Setting.ini", "Software", "Companion", "companion.sh");
    b.LoginSwitch();
    // The companion may finish after LoginSwitch returns, so this polls up to 100 × 20 ms = 2 s
    // for the marker.
    for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) QThread::msleep(20);
    std::ifstream in(marker);
    std::string number;
    in >> number;
    EXPECT_EQ(number, "5");
    QtSettingsStore().save("Tarsim 2018", "Qovrel Setting", "yConsole #5", "0");
}

TEST_F(LinkHandlersTest, TerminalWatchHidesAndShowsTheWindow) {
    Bridge& b = started();
    std::vector<bool> requests;
    QObject::connect(&b, &Bridge::visibilityRequested, [&](bool visible) { requests.push_back(visible); });
    sql("UPDATE terminal SET hide = 1 WHERE terminal = 5;");
    // visibilityRequested fires only when hide changes. hide = 1 yields one false, and the
    // repeated call with the same value adds nothing.
    b.terminalWatch();
    b.terminalWatch(); // no change, no new request
    EXPECT_EQ(requests, std::vector<bool>{false});
    // A hidden terminal writes nothing on its console.
    consoleLines.clear();
    b.SendBox("Info", "tersembunyi");
    EXPECT_TRUE(consoleLines.empty());
    sql("UPDATE terminal SET hide = 0 WHERE terminal = 5;");
    // Clearing hide requests the window again, and console lines appear once more.
    b.terminalWatch();
    EXPECT_EQ(requests, (std::vector<bool>{false, true}));
    b.SendBox("Info", "terlihat");
    EXPECT_TRUE(console("Info: terlihat"));
}

} // namespace
} // namespace qovrel::test
