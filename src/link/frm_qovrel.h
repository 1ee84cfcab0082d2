#pragma once

#include <QMainWindow>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace qovrel {

class Bridge;

// The main window: a view over the bridge. It shows the console, the ping list, the status
// bar, the link buttons and the settings panel, and hands every click to the bridge.
class frmQovrel : public QMainWindow {
    Q_OBJECT
public:
    explicit frmQovrel(Bridge& bridge, QWidget* parent = nullptr);

    // The console keeps at most this many characters; beyond it the oldest 300 go.
    static constexpr int kConsoleLimit = 10000;
    static constexpr int kConsoleTrim = 300;

    QTextEdit* console() const { return TextBox; }
    QListWidget* pingList() const { return List1; }
    QGroupBox* settingsPanel() const { return panel_; }
    QComboBox* terminalCombo() const { return cmbTerminal; }
    QPushButton* saveButton() const { return cmdSimpan; }
    QLineEdit* uidBox() const { return txtUID; }
    QLineEdit* pwdBox() const { return txtPWD; }
    QLineEdit* peerNameBox() const { return txtPeerName; }
    QLabel* serverLabel() const { return lblServer; }

    // A message record's line of this many characters reads on one line in a window of the
    // default size.
    static constexpr int kRecordLineChars = 140;
    QSize defaultSize() const;

    void showSettingsPanel();
    // Appends a coloured console line (label red, then ": " and the text).
    void appendConsole(const QString& label, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void applyButtons();
    void applyLoggedIn(bool loggedIn);
    void appendRecord(const QString& service, const QString& sender, const QString& reff, const QString& message,
                      const QString& timestamp, int status);
    void trimConsole();
    void applySettings();
    void askSearchHost();
    void openLog();

    Bridge& bridge_;
    QTextEdit* TextBox = nullptr;
    QListWidget* List1 = nullptr;
    QLabel* ID = nullptr;
    QLabel* lblServer = nullptr;
    QLabel* LoginYM = nullptr;
    QLabel* CmdLoginYM = nullptr;
    QLabel* header_ = nullptr;
    QLabel* lblCenterSender = nullptr;
    QLineEdit* txtPeerName = nullptr;
    QLineEdit* Text6 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLineEdit* Text7 = nullptr;
    QLineEdit* Text8 = nullptr;
    QLineEdit* Text9 = nullptr;
    QLineEdit* Text10 = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnConnect = nullptr;
    QPushButton* btnSendText = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* Command6 = nullptr;
    QCheckBox* chAutoLogin = nullptr;
    QCheckBox* yConsole = nullptr;
    QGroupBox* panel_ = nullptr;
    QLineEdit* txtUID = nullptr;
    QLineEdit* txtPWD = nullptr;
    QLineEdit* txReplay = nullptr;
    QComboBox* cmbTerminal = nullptr;
    QPushButton* cmdSimpan = nullptr;
    QPixmap img1_, img2_;
    bool geometryApplied_ = false;
};

} // namespace qovrel
