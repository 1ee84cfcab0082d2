/*
 * Drives the frmQovrel window over a bridge under a running Qt event loop. It checks what the
 * console shows after load, how the settings panel stores the sender, user and password, how the
 * window size is kept across two starts, and how the console stays under a character limit.
 * Closing the window closes the bridge. Values written to the settings store are put back or
 * removed at the end, since the store outlives each test.
 */
#include "bridge_fixture.h"
#include "link/frm_qovrel.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qovrel::test {
namespace {

// Five passes let events queued by earlier events, such as showing, layout and deferred calls, run
// before the checks.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

TEST_F(BridgeTest, WindowShowsTheConsoleAndSavesSettings) {
    sql("INSERT INTO terminal (terminal, modul, status) VALUES (3, 'Qovrel Bridge', 1);");
    Bridge& b = makeBridge();
    // The window is made before load, and the status lines that load writes are then expected in
    // its console.
    frmQovrel w(b);
    b.load();
    settle();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle().toStdString(), "[Test] 5 -> --- Tidak Ada ---");
    const QString console = w.console()->toPlainText();
    EXPECT_TRUE(console.contains("TrxMulti: ON")) << console.toStdString();
    EXPECT_TRUE(console.contains("Database: Connected")) << console.toStdString();
    // A record written through the bridge appears in the console tagged [SENDER].
    b.ShowRecord("Read Qovrel Terminal #5", "agen@p2p", "R1", "S10.0812.1234", "2026-01-02 03:04:05", 2);
    EXPECT_TRUE(w.console()->toPlainText().contains("[SENDER]"));

    w.showSettingsPanel();
    settle();
    ASSERT_TRUE(w.settingsPanel()->isVisible());
    EXPECT_NE(w.terminalCombo()->findText("3"), -1);
    EXPECT_NE(w.terminalCombo()->findText("--- Tidak Ada ---"), -1);

    // The picture of the window, next to the test results.
    const char* results = std::getenv("QOVREL_TEST_RESULTS");
    // An empty variable counts as unset, so the picture goes to the current folder.
    const QString folder = results && *results ? QString(results) : QString(".");
    EXPECT_TRUE(w.grab().save(folder + "/frmQovrel.png"));

    // Picking '--- Pilih Terminal ---' is expected to store the sender as '--- Tidak Ada ---'.
    w.terminalCombo()->setCurrentIndex(w.terminalCombo()->findText("--- Pilih Terminal ---"));
    w.uidBox()->setText("terminal5");
    w.pwdBox()->setText("rahasia");
    w.saveButton()->click();
    settle();
    QtSettingsStore store;
    EXPECT_EQ(store.get("Tarsim 2018", "Qovrel Setting", "Qovrel Center Sender #5", ""), "--- Tidak Ada ---");
    EXPECT_EQ(store.get("Tarsim 2018", "Qovrel Setting", "Qovrel Center UID #5", ""), "terminal5");
    EXPECT_FALSE(w.settingsPanel()->isVisible());
    // The store holds the link password: only its owner may read it.
    const auto perms = std::filesystem::status(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "qovrel" /
                                               "Tarsim 2018.conf")
                           .permissions();
    // None of the group or other permission bits may be set on the store file.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    EXPECT_TRUE(w.console()->toPlainText().contains(
        "Perubahan Setting: Close Dulu Qovrel Terminal 5 Untuk Merasakan Perubahan Setting"));
    // The typed password must never reach the console.
    EXPECT_FALSE(w.console()->toPlainText().contains("rahasia"));
    // The UID that the settings loader test expects is written back, and the password is cleared.
    store.save("Tarsim 2018", "Qovrel Setting", "Qovrel Center UID #5", "Ymwhwd_Gwrz");
    store.save("Tarsim 2018", "Qovrel Setting", "Qovrel Center PWD #5", "");

    w.close();
    EXPECT_TRUE(b.closed());
    // Closing the window leaves an entry under Qovrel in log/Set.log.
    EXPECT_EQ(util->ReadINI("log/Set.log", "Qovrel", "1"), "NC");
}

// The window a newcomer opens: wide enough for a record line, the search server it uses in
// its header, and the size the operator gives it kept for the next start.
TEST_F(BridgeTest, WindowFitsARecordLineShowsTheSearchServerAndKeepsItsSize) {
    // Rewrites Setting.ini in the home folder as its current text plus a SearchHost entry.
    writeProgramFile("Setting.ini", [&] {
        std::ifstream in(home / "Setting.ini");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) +
               "[Software]\r\nSearchHost=127.0.0.1:18002\r\n";
    }());
    QtSettingsStore store;
    const QString record =
        "[MESSAGE]    Yth:DA0001, Demo Agen Pesan S10000.081234567890 di terima mohon di tunggu... Saldo anda "
        "Rp.1.234.567 2026-01-02 03:04:05";
    {
        Bridge& b = makeBridge();
        frmQovrel w(b);
        b.load();
        settle();
        EXPECT_EQ(w.serverLabel()->text(), "127.0.0.1:18002");
        QFont recordFont = w.console()->font();
        recordFont.setPointSize(9);
        // At 9 points, the long record line must fit the console's visible width.
        EXPECT_LE(QFontMetrics(recordFont).horizontalAdvance(record), w.console()->viewport()->width())
            << "window " << w.width() << "x" << w.height() << ", console " << w.console()->viewport()->width();
        EXPECT_GE(w.pingList()->width(), 150);
        w.resize(1333, 777);
        settle();
        w.close();
    }
    // The width is stored times 15: 1333 × 15 = 19995.
    EXPECT_EQ(store.get("Terminal #5", "Setting", "MainWidth", ""), std::to_string(1333 * 15));
    // The first bridge is closed and dropped, so the second one made below has to restore 1333 ×
    // 777 from the store.
    bridge->closeSequence(nullptr);
    bridge.reset();
    {
        Bridge& b = makeBridge();
        frmQovrel w(b);
        b.load();
        settle();
        EXPECT_EQ(w.size(), QSize(1333, 777));
        w.close();
    }
    // Removes the position and size keys so that later runs start without them.
    for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight", "Mainmaximized"})
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "qovrel", "Terminal #5").remove("Setting/" + QString(key));
}

TEST_F(BridgeTest, ConsoleDropsItsOldestTextBeyondTheLimit) {
    Bridge& b = makeBridge();
    frmQovrel w(b);
    w.console()->clear();
    w.appendConsole("Awal", QString(40, 'a'));
    // Each filler adds "Isi: " plus 150 characters plus one, 156 in all. The loop therefore stops
    // with the count above kConsoleLimit − 200 and at most kConsoleLimit − 44.
    while (w.console()->document()->characterCount() <= frmQovrel::kConsoleLimit - 200)
        w.appendConsole("Isi", QString(150, 'x'));
    const int before = w.console()->document()->characterCount();
    w.appendConsole("Akhir", QString(250, 'z'));
    const int after = w.console()->document()->characterCount();
    EXPECT_LE(after, frmQovrel::kConsoleLimit);
    // The last line adds 7 + 250 + 1 = 258 characters, which passes the limit by more than 58, and
    // exactly kConsoleTrim characters are then dropped from the start.
    EXPECT_EQ(after, before + QString("Akhir: ").size() + 250 + 1 - frmQovrel::kConsoleTrim);
    EXPECT_FALSE(w.console()->toPlainText().startsWith("Awal"));
    EXPECT_TRUE(w.console()->toPlainText().contains(QString(250, 'z')));
}

} // namespace
} // namespace qovrel::test
