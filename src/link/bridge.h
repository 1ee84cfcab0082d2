#pragma once

#include "foundation/context.h"
#include "foundation/db/database.h"
#include "foundation/env/clock.h"
#include "foundation/keyword_table.h"
#include "foundation/runtime.h"
#include "foundation/utility.h"
#include "link/command_line.h"
#include "link/qt_env.h"
#include "link/repeated_notice.h"
#include "link/terminal_metrics.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace p2p {
class devP2P;
}
namespace qovrel::metrics {
class Endpoint;
}

namespace qovrel {

class Bridge;
class ClsProses;
class PurchaseHandlers;
class AccountServices;
class StdioLink;
class TerminalLease;

// The console of the bridge: a line is shown unless console output is suppressed (the
// terminal's hide byte is 1); the window or the headless printer shows what the bridge emits.
class BridgeConsole final : public Console {
public:
    explicit BridgeConsole(Bridge& bridge) : bridge_(bridge) {}
    void SendBox(const std::string& label, const std::string& text) override;

private:
    Bridge& bridge_;
};

// Texts the bridge hands to a window handle instead of the monitor socket.
class BridgePoster final : public TextPoster {
public:
    explicit BridgePoster(Bridge& bridge) : bridge_(bridge) {}
    void PostText(long handle, const std::string& text) override;

private:
    Bridge& bridge_;
};

// A received text as the processor gets it: blanks for the separators a phone keyboard puts
// in (";", ".", ",", "*"), "`" for "'", font tags gone, doubled blanks halved, trimmed.
std::string cleanReceivedText(std::string text);

struct BridgeOptions {
    std::string home;          // program folder
    bool stdioLink = false;    // the link is standard input and output
    quint16 monitorPort = 8702;
};

// Which link buttons and fields can be used.
struct ButtonStates {
    bool fields = true;   // user name, password and peer name boxes
    bool start = true;
    bool stop = false;
    bool search = false;
    bool connect = false;
    bool sendText = false;
    bool add = false;
};

// Where the window stands when it closes (pixels).
struct WindowGeometry {
    int left = 0, top = 0, width = 0, height = 0;
    bool minimized = false, maximized = false;
};

// The bridge terminal: owns the connection, the utility component, the keyword table, the
// message processor, the link component, the six timers and the process-wide values, and
// runs every handler on the Qt main loop. The window (or the headless printer) is a view
// over it: it shows what the bridge emits and calls the handlers below.
class Bridge : public QObject {
    Q_OBJECT
public:
    Bridge(CommandLine commandLine, BridgeOptions options, QObject* parent = nullptr);
    ~Bridge() override;

    // Window load: connect, open the monitor, load the settings of the terminal.
    void load();
    // The close sequence; runs once (later calls do nothing). `geometry` is null without a window.
    void closeSequence(const WindowGeometry* geometry);
    bool closed() const { return closed_; }
    // Why this copy did not start (another process holds the terminal); empty when it started.
    const std::string& refusal() const { return refusal_; }
    // The program's exit status: 0, or 3 when this terminal may not run (see refusal()).
    int exitStatus() const { return exitStatus_; }

    Context& ctx() { return *ctx_; }
    Runtime& rt() { return rt_; }
    const CommandLine& commandLine() const { return commandLine_; }
    bool connected() const { return connected_; }
    p2p::devP2P& link() { return *p2p_; }

    // ---- console (SendBox) and message records
    void SendBox(const std::string& label, const std::string& text) { console_.SendBox(label, text); }
    void ShowRecord(const std::string& service, const std::string& sender, const std::string& reff,
                    const std::string& message, const std::string& timestamp, int status);
    void ForwardRecord(const std::string& service, const std::string& sender, const std::string& reff,
                       const std::string& message, const std::string& timestamp, int status);

    // ---- inbound reader
    void BacaPesanMasuk(const std::string& text);
    // A database fault is passed on (DatabaseError) to the reader, which ends the request on it.
    std::string TranslateTrx(const std::string& text, const std::string& number);
    std::string FilterKDProduk(const std::string& word);
    // Sends over the link; false when the link did not take the text.
    bool KirimP2P(const std::string& number, const std::string& text);
    // The link's error number of one send (0 = taken).
    int sendOverLink(const std::string& text);
    void CekTrxMulti();

    // ---- outbound delivery
    void centreModeTick();
    // True when the job left the queue (delivered, or recorded and removed); false when it waits.
    bool KirimJob(const std::string& destination, const std::string& text, std::int64_t id);
    std::string CariDischarge(const std::string& number);
    std::string AmbilNamaUpline(const std::string& code);
    void SimpanYmQueue(const std::string& number, const std::string& text, const std::string& trxId, int terminal);
    void BacaYmQueue();
    void KirimData(const std::string& text);
    void BukaMonitor();
    std::string CekTerminal();
    void terminalWatch();

    // ---- link (button handlers and timers)
    void btnStart_Click();
    void btnStop_Click();
    void btnSearch_Click();
    void btnConnect_Click();
    void btnSendText_Click(const QString& text);
    // Returns the error description for a message box, empty on success.
    QString btnAdd_Click(const QString& listenIp, const QString& listenPort, const QString& redirectIp,
                         const QString& redirectPort);
    void Command6_Click(const QString& localPath, const QString& fileTitle);
    void AturTombol();
    void LoginSwitch();

    // ---- settings
    void MuatSetting(const std::string& label, const std::string& name, int index);
    void TerminalRegister(const std::string& section, const std::string& value, int index);
    void cmdSimpan(const QString& peerName, const QString& uid, const QString& pwd, const QString& senderText,
                   const QString& replyTemplate);
    void setSearchHost(const QString& host);
    void chAutoLogin_Click(bool ticked);
    void yConsole_Click(bool ticked);
    // The terminal log (ID click): reloads the general information; the window opens the file.
    QString ID_Click();
    QString logPath() const;
    QStringList senderTerminals() const { return senderTerminals_; }

    // ---- state the window shows and edits
    QString peerName() const { return QString::fromStdString(peerName_); }
    void setPeerName(const QString& name);
    QString userName() const { return QString::fromStdString(userName_); }
    // For the masked password box of the settings panel only.
    QString linkPassword() const { return QString::fromStdString(password_); }
    QString serverHost() const { return QString::fromStdString(serverHost_); }
    // The search server the link uses ("host:port"): the terminal's own setting, else Setting.ini.
    QString searchServer() const;
    QString centerSender() const { return QString::fromStdString(rt_.centerSender); }
    QString replyTemplate() const { return QString::fromStdString(txReplay_); }
    QString descriptor() const { return descriptor_; }
    QString caption() const { return caption_; }
    bool autoLogin() const { return autoLogin_; }
    bool consoleMode() const { return rt_.yConsole == 1; }
    bool linkUp() const { return linkUp_; }
    bool loggedIn() const { return loggedIn_; }
    int readerReady() const { return readerReady_; }
    ButtonStates buttons() const { return buttons_; }
    WindowGeometry savedGeometry() const { return savedGeometry_; }
    int linkState() const;

    // ---- metrics
    TerminalMetrics& metrics() { return metrics_; }
    // Serves the counters at http://ADDRESS/metrics from now on; false with `error` set when it cannot.
    bool serveMetrics(const std::string& address, std::string* error);
    // The port the metrics are served on; 0 when they are not.
    int metricsPort() const;
    // Takes the gauges (queue, database, link) on the event loop.
    void refreshMetrics();

signals:
    void consoleLine(const QString& label, const QString& text);
    void recordShown(const QString& service, const QString& sender, const QString& reff, const QString& message,
                     const QString& timestamp, int status);
    void statusText(const QString& text);
    void buttonsChanged();
    // 0: search button, 1: connect button; on = the flash colour.
    void flashButton(int which, bool on);
    void flashStopped();
    // 1: picture img1, 2: picture img2.
    void lampChanged(int picture);
    void loggedInChanged(bool loggedIn);
    void pingLine(const QString& line);
    void pingCleared();
    void descriptorChanged(const QString& descriptor);
    void captionChanged(const QString& caption);
    void visibilityRequested(bool visible);
    void settingsChanged();
    // The terminal watch or the end of standard input wants the program closed.
    void closeRequested();
    // The database connection went down (with the reason) or came back.
    void databaseState(bool up, const QString& text);
    void messageBox(const QString& text);

private:
    friend class BridgeConsole;
    friend class BridgePoster;

    void readOne(const std::string& text, qint64 arrivedNs);
    void onDatabaseState(bool up, const std::string& reason);
    // What the terminal reads from the database at start: run again when a database that was
    // away at start answers.
    void loadFromDatabase();
    bool checkRegistered();
    void refuse(const std::string& text);
    // Records a sent job (outbox row, job removed); false, logged once per job, when it cannot.
    bool recordSent(std::int64_t id);
    // True while the connection is down: its loss has been said once, timers say nothing more.
    bool databaseDown() const { return !db_.downReason().empty(); }
    void setDescriptor(const QString& d);
    void setLoggedIn(bool on);
    void startCentreMode();
    void onTextReceived(const QString& text);
    void onLinkDone(const QString& address, int port, int error);
    void onSearchDone(const QString& peerName, const QString& peerXML, const QString& customData, int error);
    void onStateChange(int state);
    void onStopped(int error);
    void onPing();
    void flashTick();
    void autoLoginTick();
    void stdioEnded();
    void stdioDrainTick();
    bool holdTerminal();
    void leaseTick();
    void applyLinkSettings();
    QString searchHost() const;
    std::pair<QString, int> searchAddress() const;
    void setSearchServer();
    std::string setting(const std::string& app, const std::string& section, const std::string& key,
                        const std::string& fallback) const;

    CommandLine commandLine_;
    BridgeOptions options_;

    SystemClock clock_;
    QtSettingsStore store_;
    QtEventPump pump_;
    BridgeConsole console_{*this};
    BridgePoster poster_{*this};
    std::unique_ptr<QtMonitor> monitor_;
    Database db_;
    std::unique_ptr<clsUtility> util_;
    Runtime rt_;
    KeywordTable keywords_;
    std::unique_ptr<Context> ctx_;
    std::unique_ptr<PurchaseHandlers> purchase_;
    std::unique_ptr<AccountServices> services_;
    std::unique_ptr<ClsProses> proses_;
    std::unique_ptr<p2p::devP2P> p2p_;
    std::unique_ptr<StdioLink> stdio_;
    std::unique_ptr<TerminalLease> lease_;

    QTimer tmCenterMode_, timer3_, tmClose_, tmStartLogin_, tmAutoLogin_, timer1_, stdioDrain_, tmLease_;

    // Window state.
    std::string peerName_ = "Tarsim";   // txtPeerName
    std::string userName_;              // ID
    std::string password_;              // Pass (never shown, never logged)
    std::string serverHost_ = "NC";     // lblServer
    std::string txReplay_;
    bool autoLogin_ = true;             // chAutoLogin
    QString descriptor_;                // Text6
    QString caption_;
    ButtonStates buttons_;
    WindowGeometry savedGeometry_;
    int readerReady_ = 1;
    int jobsPerTick_ = 1;               // most jobs delivered per centre-mode tick
    bool linkUp_ = false;
    bool loggedIn_ = false;             // LoginYM border style 1
    int visibilityApplied_ = 0;
    int flashCount_ = 0;
    bool flashOn_ = false;
    int pingCount_ = 0;
    QStringList senderTerminals_;

    // Texts that arrive while the reader works wait here and are read in turn.
    struct Arrived {
        std::string text;
        qint64 atNs = 0; // monotonic_
    };
    std::deque<Arrived> pending_;
    bool reading_ = false;

    std::string lastTickError_, lastWatchError_, lastLeaseError_;
    std::string refusal_;
    // Jobs that went over the link but are not recorded yet: never sent again.
    struct SentJob {
        std::string destination, text;
        bool told = false;
    };
    std::map<std::int64_t, SentJob> sentUnrecorded_;
    int exitStatus_ = 0;
    bool leaseLost_ = false;
    bool connected_ = false;
    bool closed_ = false;
    bool stdioEof_ = false;
    QElapsedTimer stdioQuiet_;
    QElapsedTimer monotonic_;
    RepeatedNotice searchNotice_;
    TerminalMetrics metrics_;
    std::unique_ptr<metrics::Endpoint> metricsEndpoint_;
    QTimer metricsRefresh_;
};

} // namespace qovrel
