/*
 * Bridge is the Qt object that ties one terminal's parts together. Its constructor builds the
 * monitor, utility component, processing context and peer-to-peer link, and wires link events and
 * timers to slots. load() then connects to the database, claims the terminal through a lease,
 * loads settings and keywords, and in stdio mode brings the link up at once. Runtime state lives
 * in rt_, which processing code shares through the Context, while settings go through store_.
 * closeSequence stops everything once, guarded by closed_, which also keeps later database events
 * from redoing start-up.
 */
#include "link/bridge.h"

#include "foundation/config_values.h"
#include "foundation/connect.h"
#include "foundation/gateways/terminal_table.h"
#include "foundation/text.h"
#include "link/processors.h"
#include "link/stdio_link.h"
#include "link/text_value.h"
#include "metrics/endpoint.h"
#include "p2p/devp2p.h"
#include "processing/cls_proses.h"
#include "rules/records.h"
#include "rules/terminal_lease.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSysInfo>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace qovrel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kTarsim2018 = "Tarsim 2018";
constexpr const char* kQovrelSetting = "Qovrel Setting";
constexpr const char* kDefaultReplay =
    "Yth:<kodereseller>, <namareseller> Pesan <pesan> di terima mohon di tunggu... Saldo anda Rp.<deposit> <datetime>";

// Beyond this a tick would hold the single thread (and the reader) for too long.
constexpr std::int64_t kMostJobsPerTick = 50;

// Twips of the stored window position at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;

} // namespace

// While hideByte is 1, console lines are dropped entirely rather than hidden. BridgePoster routes
// the utility component's PostText here under the "API" label.
void BridgeConsole::SendBox(const std::string& label, const std::string& text) {
    if (bridge_.rt_.hideByte == 1) return;
    emit bridge_.consoleLine(q(label), q(text));
}

void BridgePoster::PostText(long, const std::string& text) {
    bridge_.SendBox("API", text);
}

Bridge::Bridge(CommandLine commandLine, BridgeOptions options, QObject* parent)
    : QObject(parent), commandLine_(std::move(commandLine)), options_(std::move(options)) {
    // Window load, step 1: the monitor's local address, the utility component, the link
    // component and the empty keyword table.
    monitor_ = std::make_unique<QtMonitor>(options_.monitorPort, [this](const std::string& l, const std::string& t) {
        SendBox(l, t);
    });
    util_ = std::make_unique<clsUtility>(options_.home, clock_);
    util_->setPoster(&poster_);
    // The Context holds references to members of this Bridge (db_, store_, rt_, keywords_ and
    // others), so it and everything built from it must not outlive the bridge. The purchase
    // handlers and services are made from it before ClsProses, which takes both.
    ctx_ = std::make_unique<Context>(
        Context{db_, *util_, clock_, store_, console_, pump_, *monitor_, rt_, keywords_});
    purchase_ = makePurchaseHandlers(*ctx_);
    services_ = makeAccountServices(*ctx_);
    proses_ = std::make_unique<ClsProses>(*ctx_, *purchase_, *services_);
    p2p_ = std::make_unique<p2p::devP2P>();

    // The log of this terminal is known from the command line before anything else runs.
    rt_.TerminalName = commandLine_.terminalName;
    // MuatSetting repeats these assignments later with the name it is given.
    rt_.NomorTerminal = terminalNumberOf(commandLine_.terminalName);
    rt_.TerminalIndex = commandLine_.terminalIndex;
    rt_.label = commandLine_.label;
    txReplay_ = kDefaultReplay;

    monotonic_.start();
    // The timers only get their intervals and slots here; none runs until started, for example
    // timer3_ and tmClose_ in load() and tmStartLogin_ in MuatSetting.
    tmCenterMode_.setInterval(500);
    timer3_.setInterval(2000);
    tmClose_.setInterval(3000);
    tmStartLogin_.setInterval(3000);
    tmAutoLogin_.setInterval(5000);
    timer1_.setInterval(300);
    stdioDrain_.setInterval(100);
    // Renewal runs at the lease's own period, converted from seconds to milliseconds.
    tmLease_.setInterval(TerminalLease::kRenewSeconds * 1000);
    connect(&tmCenterMode_, &QTimer::timeout, this, &Bridge::centreModeTick);
    connect(&timer3_, &QTimer::timeout, this, [this] { emit lampChanged(1); });
    connect(&tmClose_, &QTimer::timeout, this, &Bridge::terminalWatch);
    connect(&tmStartLogin_, &QTimer::timeout, this, &Bridge::LoginSwitch);
    connect(&tmAutoLogin_, &QTimer::timeout, this, &Bridge::autoLoginTick);
    connect(&timer1_, &QTimer::timeout, this, &Bridge::flashTick);
    connect(&stdioDrain_, &QTimer::timeout, this, &Bridge::stdioDrainTick);
    connect(&tmLease_, &QTimer::timeout, this, &Bridge::leaseTick);
    metricsRefresh_.setInterval(5000);
    connect(&metricsRefresh_, &QTimer::timeout, this, &Bridge::refreshMetrics);

    using p2p::devP2P;
    // Text from both the peer-to-peer link and the stdio link ends in onTextReceived, so
    // processing is the same for either transport.
    connect(p2p_.get(), &devP2P::TextReceived, this, [this](int, const QString& t) { onTextReceived(t); });
    connect(p2p_.get(), &devP2P::LinkDone, this, &Bridge::onLinkDone);
    connect(p2p_.get(), &devP2P::SearchDone, this, &Bridge::onSearchDone);
    connect(p2p_.get(), &devP2P::StateChange, this, &Bridge::onStateChange);
    connect(p2p_.get(), &devP2P::Stopped, this, &Bridge::onStopped);
    connect(p2p_.get(), &devP2P::Ping, this, &Bridge::onPing);
    // A refused login would otherwise only show as the state going back; the operator needs the reason.
    connect(p2p_.get(), &devP2P::LoginDone, this, [this](int error) {
        if (error == 0) return;
        SendBox("LOGIN", devP2P::ErrorText(error).toStdString());
        emit statusText("LOGIN " + devP2P::ErrorText(error));
    });
    connect(p2p_.get(), &devP2P::UserConnected, this, [this](int forwid, int, const QString&) {
        SendBox("USER CONNECTED", p2p_->Forward(forwid)->RedirectIP().toStdString());
    });
    connect(p2p_.get(), &devP2P::UserDisconnected, this, [this](int forwid, int, const QString&, int) {
        SendBox("USER DISCONNECTED", p2p_->Forward(forwid)->RedirectIP().toStdString());
    });
    connect(p2p_.get(), &devP2P::ForwardOpen, this, [this](int forwid, int, const QString&, int, const QString&, int) {
        SendBox("CHANNEL on port", std::to_string(p2p_->Forward(forwid)->ListenPort()) + " started");
    });
    connect(p2p_.get(), &devP2P::ForwardClose, this, [this](int forwid, int errorno) {
        SendBox("CHANNEL on port", std::to_string(p2p_->Forward(forwid)->ListenPort()) + " stopped " +
                                       devP2P::ErrorText(errorno).toStdString());
    });
    connect(p2p_.get(), &devP2P::FileReceive, this, [this](int, const QString& name, quint32, quint32 sizelo) {
        SendBox("FILE RECEIVE:", name.toStdString() + " (" + std::to_string(sizelo) + " bytes)");
    });
    connect(p2p_.get(), &devP2P::FileSend, this, [this](int, const QString& name, quint32, quint32 sizelo) {
        SendBox("FILE SEND:", name.toStdString() + " (" + std::to_string(sizelo) + " bytes)");
    });
    connect(p2p_.get(), &devP2P::FileProgress, this, [this](int, quint32, quint32 poslo, quint32, quint32) {
        emit statusText("FILE PROGRESS :" + QString::number(poslo));
    });
    connect(p2p_.get(), &devP2P::FileDone, this, [this](int, int error) {
        SendBox("FILE TRANSFER COMPLETED", "(" + devP2P::ErrorText(error).toStdString() + ")");
    });
}

Bridge::~Bridge() {
    // The endpoint's thread reads the counters until it is gone.
    metricsEndpoint_.reset();
    // The link must not raise events into a half-destroyed bridge.
    if (p2p_) p2p_->disconnect(this);
}

std::string Bridge::setting(const std::string& app, const std::string& section, const std::string& key,
                            const std::string& fallback) const {
    return store_.get(app, section, key, fallback);
}

// The order matters here. The password is wiped right after Connect uses it, the log and state
// listener are installed before any later statement, and the lease is checked before BukaMonitor
// and MuatSetting, so a second copy stops before touching settings or the register.
void Bridge::load() {
    AturTombol();
    SendBox("Tarsim-P2P VERSION", p2p_->Version().toStdString());
    emit visibilityRequested(false);

    std::string error;
    connected_ = Connect(db_, *util_, commandLine_.password, &error);
    // The password is not needed after this.
    std::fill(commandLine_.password.begin(), commandLine_.password.end(), '\0');
    commandLine_.password.clear();
    if (!connected_) {
        // Said once here, with the reason; the connection is tried again by later statements.
        const std::string text = std::string(kConnectFailedText) + ": " + error;
        SendBox("Error", text);
        ctx_->log(text);
    }
    emit databaseState(connected_, connected_ ? QString("Database connected") : q("Database NOT connected: " + error));
    // From now on the connection's loss and return are said once each.
    db_.setLog([this](const std::string& line) { ctx_->log(line); });
    db_.setStateListener([this](bool up, const std::string& reason) {
        // Told from inside a statement: what the terminal does about it runs after that statement.
        QMetaObject::invokeMethod(this, [this, up, reason] { onDatabaseState(up, reason); }, Qt::QueuedConnection);
    });
    if (commandLine_.hasParts && rt_.NomorTerminal != 0) {
        lease_ = std::make_unique<TerminalLease>(*ctx_, rt_.NomorTerminal, QSysInfo::machineHostName().toStdString(),
                                                 static_cast<std::int64_t>(::getpid()));
        // When the database is down at start, the registration and lease checks are skipped here
        // and run by onDatabaseState once it returns; tmLease_ starts either way.
        if (connected_ && (!checkRegistered() || !holdTerminal())) return;
        tmLease_.start();
    }
    BukaMonitor();

    // Without the command-line parts MuatSetting never runs, so settings, keywords and the login
    // timer stay at their defaults.
    if (commandLine_.hasParts) MuatSetting(commandLine_.label, commandLine_.terminalName, commandLine_.terminalIndex);

    emit lampChanged(2);
    senderTerminals_.clear();
    // The first entry means no separate sender, matching the default of centerSender. A failed
    // query leaves only that entry.
    senderTerminals_ << "--- Tidak Ada ---";
    try {
        for (const auto& t : TerminalTable(db_).terminalsOfModule("Qovrel Bridge")) senderTerminals_ << q(t);
    } catch (const std::exception& e) {
        ctx_->log(std::string("cmbTerminal @") + e.what());
    }
    timer3_.start();
    tmClose_.start();

    if (options_.stdioLink) {
        // The link is up from the start: standard input is the peer.
        // A line is held to the text limit of the peer-to-peer link.
        stdio_ = std::make_unique<StdioLink>(stdin, stdout, nullptr,
                                             static_cast<std::size_t>(p2p_->settings().maxTextBytes));
        connect(stdio_.get(), &StdioLink::lineReceived, this, [this](const QString& t) { onTextReceived(t); });
        connect(stdio_.get(), &StdioLink::lineRefused, this, [this](qulonglong bytes) {
            ctx_->log("Link text of " + std::to_string(bytes) + " bytes refused: longer than " +
                      std::to_string(p2p_->settings().maxTextBytes) + " bytes");
        });
        connect(stdio_.get(), &StdioLink::ended, this, &Bridge::stdioEnded);
        linkUp_ = true;
        readerReady_ = 1;
        startCentreMode();
        stdio_->start();
    }
}

// exitStatus_ 3 marks a refused start, and callers set closed_ themselves.
void Bridge::refuse(const std::string& text) {
    refusal_ = text;
    exitStatus_ = 3;
    SendBox("Error", refusal_);
    ctx_->log(refusal_);
}

// hide() returning true is taken as the terminal having its row. A query error counts as
// registered, so an unreachable database alone never refuses the start.
bool Bridge::checkRegistered() {
    try {
        if (TerminalTable(db_).hide(rt_.NomorTerminal)) return true;
    } catch (const std::exception& e) {
        // Not knowing is not a refusal: the terminal watch looks again.
        ctx_->log(std::string("terminal @") + e.what());
        return true;
    }
    refuse(rt_.TerminalName + " has no row in the terminal table; this copy does not start");
    closed_ = true;
    return false;
}

// Every change is reported, but only the first return after a start without a database redoes the
// start-up reads. connected_ is never reset, so later returns only report.
void Bridge::onDatabaseState(bool up, const std::string& reason) {
    SendBox("Database", up ? "connection back" : "connection lost: " + reason);
    emit databaseState(up, up ? QString("Database connected") : q("Database NOT connected: " + reason));
    if (!up || connected_ || closed_) return;
    // The database was away at start: what start reads from it is read now.
    connected_ = true;
    if (lease_) {
        // A second copy found at this point stops the link and asks the window to close, as a
        // refused start would.
        if (!checkRegistered() || !holdTerminal()) {
            p2p_->Stop();
            emit closeRequested();
            return;
        }
    }
    loadFromDatabase();
    SendBox("Database", "Connected, " + std::to_string(keywords_.size()) + " keywords loaded");
    CekTrxMulti();
}

bool Bridge::holdTerminal() {
    try {
        // An empty result lets this copy go on, while a holder means another copy has the
        // terminal.
        const auto holder = lease_->take();
        if (!holder) return true;
        refuse(rt_.TerminalName + " is already running (" + TerminalLease::describe(*holder) +
               "); this copy does not start");
        closed_ = true; // nothing of the running copy's state is touched on the way out
        return false;
    } catch (const std::exception& e) {
        // Not knowing who holds the terminal does not stop it; the lease is tried again on every renewal.
        ctx_->log(std::string("terminal_lease @") + e.what());
        return true;
    }
}

// A renewal that finds another holder means this copy lost the terminal. leaseLost_ then keeps
// closeSequence from marking the shared row offline.
void Bridge::leaseTick() {
    if (closed_ || !lease_) return;
    std::optional<TerminalLease::Holder> holder;
    try {
        holder = lease_->take();
        lastLeaseError_.clear();
    } catch (const std::exception& e) {
        // The same error is logged only once until a renewal succeeds, and not at all while the
        // database is known to be down, whose loss was already reported.
        if (lastLeaseError_ != e.what() && !databaseDown()) ctx_->log(std::string("terminal_lease @") + e.what());
        lastLeaseError_ = e.what();
        return;
    }
    if (!holder) return;
    // Another copy took the terminal while this one could not renew (frozen, or cut off from the
    // database): two copies would deliver the same jobs, so this one stops.
    const std::string text =
        rt_.TerminalName + " is now held by " + TerminalLease::describe(*holder) + "; this copy stops";
    SendBox("Error", text);
    ctx_->log(text);
    leaseLost_ = true;
    p2p_->Stop();
    emit closeRequested();
}

void Bridge::MuatSetting(const std::string& label, const std::string& name, int index) {
    // n, the terminal number as text, suffixes every per-terminal key; terminal 7 reads "Qovrel
    // Center UID #7".
    const std::string n = std::to_string(terminalNumberOf(name));
    rt_.TerminalIndex = index;
    rt_.TerminalName = name;
    rt_.NomorTerminal = terminalNumberOf(name);
    // The caption is built before centerSender is read below, so it shows the value held at this
    // moment, the default on a first load.
    caption_ = q("[" + label + "] " + n + " -> " + rt_.centerSender);
    emit captionChanged(caption_);

    // The fallback is the same text the sender list starts with.
    rt_.centerSender = setting(kTarsim2018, kQovrelSetting, "Qovrel Center Sender #" + n, "--- Tidak Ada ---");
    rt_.filter = boolSetting(setting("Tarsim Setting", "Setting Lain", "Filter", "0"), false);
    rt_.autoRespon = byteSetting(setting("ar_sql", "Settings", "AutoRespon", "0"), 0);
    rt_.mnDebugApi = boolSetting(setting("ar_sql", "Settings", "mnDebugApi", "False"), false);
    // This announces the terminal index as active; closeSequence sends the same line with False.
    KirimData("NODE@=" + std::to_string(index) + "@=True");
    userName_ = setting(kTarsim2018, kQovrelSetting, "Qovrel Center UID #" + n, "Ymwhwd_Gwrz");
    // The built-in link password is a deployment value of Setting.ini, not a text in the program.
    password_ = setting(kTarsim2018, kQovrelSetting, "Qovrel Center PWD #" + n,
                        util_->ReadINI("Setting.ini", "Software", "LinkPassword"));
    serverHost_ = setting("Qovrel-Bridge", "Setting", "Kestrin #" + n, "NC");
    peerName_ = setting(kTarsim2018, kQovrelSetting, "Qovrel Center PeerName #" + n, "Tarsim");
    // Auto-login is on when no value is stored.
    autoLogin_ = boolSetting(setting(kTarsim2018, kQovrelSetting, "Qovrel AUTOLOGIN #" + n, "1"), true);
    rt_.yConsole = byteSetting(setting(kTarsim2018, kQovrelSetting, "yConsole #" + n, "0"), 0);
    // One job per tick is the pace the peer has always seen; a busy terminal may be allowed more.
    jobsPerTick_ = static_cast<int>(
        std::clamp<std::int64_t>(leadingInteger(setting(kTarsim2018, kQovrelSetting, "Qovrel Jobs Per Tick #" + n, "1")),
                                 1, kMostJobsPerTick));
    rt_.autoAlih = setting("ar_sql", "Settings", "AutoAlih", "0");
    rt_.namaUpline = byteSetting(setting("ar_sql", "FiturPromo", "NamaUpline", "0"), 0);
    rt_.hpAdmin = setting("ar_sql", "HP Admin", "Value", util_->ReadINI("Setting.ini", "Software", "HPAdmin"));
    rt_.loginPrioritas = byteSetting(setting("ar_sql", "Login", "Prioritas", "0"), 0);
    {
        const std::string items = util_->ReadINI("opcode.ini", "Reseller", "Prioritas");
        // Counts the "|"-separated items, so "a|b|c" gives 3, while an empty value gives 0 instead
        // of split's single empty piece.
        rt_.resellerPrioritasItems = items.empty() ? 0 : static_cast<int>(split(items, "|").size());
    }
    rt_.rebatPrioritas = byteSetting(setting("ar_sql", "Rebat", "Prioritas", "1"), 1);
    rt_.LimitDeposit = static_cast<std::int32_t>(leadingInteger(setting("Tarsim", "Setting", "LimitDeposit", "0")));
    txReplay_ = setting(kTarsim2018, kQovrelSetting, "txReplay #" + n, kDefaultReplay);
    rt_.timeOfflineProduk =
        setting("Tarsim Setting", "Setting Lain", "TimeOfflineProduk", "23:30s/d01:15->[off]pln;cekpln;");
    // Stored positions are in twips; dividing by 15 gives pixels, so the default 1000 becomes 66
    // by integer division.
    savedGeometry_.left = static_cast<int>(leadingInteger(setting(name, "Setting", "MainLeft", "1000"))) / kTwipsPerPixel;
    savedGeometry_.top = static_cast<int>(leadingInteger(setting(name, "Setting", "MainTop", "1000"))) / kTwipsPerPixel;
    // No stored size: the window chooses one that fits its console lines.
    savedGeometry_.width = static_cast<int>(leadingInteger(setting(name, "Setting", "MainWidth", "0"))) / kTwipsPerPixel;
    savedGeometry_.height =
        static_cast<int>(leadingInteger(setting(name, "Setting", "MainHeight", "0"))) / kTwipsPerPixel;
    // Only the exact text "Yes" counts as maximized.
    savedGeometry_.maximized = setting(name, "Setting", "Mainmaximized", "No") == "Yes";
    rt_.hideByte = byteSetting(setting("ar_sql", "Main", "StartHide" + n, "0"), 0);
    rt_.setQueue = byteSetting(setting("ar_sql", "Rebat", "setQueue", "0"), 0);
    emit settingsChanged();

    visibilityApplied_ = 1;
    emit visibilityRequested(rt_.hideByte == 0);

    // This runs whether or not the database is connected. The count is shown only when it is, and
    // onDatabaseState repeats the load after a later return.
    loadFromDatabase();
    if (connected_) SendBox("Database", "Connected, " + std::to_string(keywords_.size()) + " keywords loaded");
    rt_.replayQovrel[0] = trim(util_->ReadINI("opcode.ini", "ReplayQovrel", "value"));
    rt_.replayQovrel[1] = trim(util_->ReadINI("opcode.ini", "ReplayQovrel", "value1"));
    rt_.replayQovrel[2] = trim(util_->ReadINI("opcode.ini", "ReplayQovrel", "value2"));
    rt_.PrioritasTerminal = 1;

    tmStartLogin_.start();

    if (!std::filesystem::exists(util_->logFolder() + name + ".log")) util_->CreateLog(util_->logFolder(), name);
    // Records index to name in the label's section of log/Set.log; closeSequence writes "NC" for
    // the same index under section "Qovrel".
    TerminalRegister(label, name, index);
    CekTrxMulti();
}

void Bridge::loadFromDatabase() {
    InformasiUmum(*ctx_);
    rt_.antrianTerkecil = byteSetting(Balasan(*ctx_, "Selalu mencari antrian terkecil untuk tiap terminal"), 0);
    rt_.potongDepositDiAwal = byteSetting(Balasan(*ctx_, "Potong deposit reseller di awal transaksi"), 0);
    rt_.bypassHPVerification = byteSetting(Balasan(*ctx_, "ByPass HP Verification - On Your Own Risk"), 0);
    // The table is emptied before getConfig so a repeated load starts clean, since KeywordTable
    // throws on a duplicate keyword.
    keywords_.clear();
    getConfig(*ctx_);
}

void Bridge::TerminalRegister(const std::string& section, const std::string& value, int index) {
    util_->WriteINI("log/Set.log", section, std::to_string(index), value);
}

void Bridge::cmdSimpan(const QString& peerName, const QString& uid, const QString& pwd, const QString& senderText,
                       const QString& replyTemplate) {
    const std::string n = std::to_string(rt_.NomorTerminal);
    // The combo's prompt choice is stored as the no-sender value.
    const std::string sender =
        senderText == "--- Pilih Terminal ---" ? std::string("--- Tidak Ada ---") : senderText.toStdString();
    store_.save(kTarsim2018, kQovrelSetting, "Qovrel Center PeerName #" + n, peerName.toStdString());
    store_.save(kTarsim2018, kQovrelSetting, "Qovrel Center UID #" + n, uid.toStdString());
    store_.save(kTarsim2018, kQovrelSetting, "Qovrel Center PWD #" + n, pwd.toStdString());
    store_.save(kTarsim2018, kQovrelSetting, "Qovrel Center Sender #" + n, sender);
    store_.save(kTarsim2018, kQovrelSetting, "txReplay #" + n, replyTemplate.toStdString());
    txReplay_ = replyTemplate.toStdString();
    userName_ = uid.toStdString();
    password_ = pwd.toStdString();
    emit settingsChanged();
    // The values are saved and the link credentials and template are updated, but values read at
    // load such as rt_.centerSender are not reloaded, hence the restart prompt.
    SendBox("Perubahan Setting", "Close Dulu Qovrel Terminal " + n + " Untuk Merasakan Perubahan Setting");
}

void Bridge::setSearchHost(const QString& host) {
    store_.save("Qovrel-Bridge", "Setting", "Kestrin #" + std::to_string(rt_.NomorTerminal), host.toStdString());
    serverHost_ = host.toStdString();
    emit settingsChanged();
}

void Bridge::chAutoLogin_Click(bool ticked) {
    // The choice is saved at once and applies to this run as well.
    autoLogin_ = ticked;
    store_.save(kTarsim2018, kQovrelSetting, "Qovrel AUTOLOGIN #" + std::to_string(rt_.NomorTerminal),
                ticked ? "1" : "0");
}

void Bridge::yConsole_Click(bool ticked) {
    rt_.yConsole = ticked ? 1 : 0;
    store_.save(kTarsim2018, kQovrelSetting, "yConsole #" + std::to_string(rt_.NomorTerminal), ticked ? "1" : "0");
}

QString Bridge::logPath() const { return q(util_->logFolder() + rt_.TerminalName + ".log"); }

QString Bridge::ID_Click() {
    // The general information text is refreshed before the log path is handed back.
    InformasiUmum(*ctx_);
    return logPath();
}

void Bridge::setPeerName(const QString& name) { peerName_ = name.toStdString(); }

// The settings, offline and register steps are each wrapped separately so one failure does not
// skip the rest. Geometry is saved in twips only when not minimized, so a restore never uses a
// minimized window's position.
void Bridge::closeSequence(const WindowGeometry* geometry) {
    if (closed_) return;
    closed_ = true;
    for (QTimer* t :
         {&tmCenterMode_, &timer3_, &tmClose_, &tmStartLogin_, &tmAutoLogin_, &timer1_, &stdioDrain_, &tmLease_,
          &metricsRefresh_})
        t->stop();
    if (geometry && !geometry->minimized) {
        try {
            const std::string& app = rt_.TerminalName;
            store_.save(app, "Setting", "MainLeft", std::to_string(geometry->left * kTwipsPerPixel));
            store_.save(app, "Setting", "MainTop", std::to_string(geometry->top * kTwipsPerPixel));
            store_.save(app, "Setting", "MainWidth", std::to_string(geometry->width * kTwipsPerPixel));
            store_.save(app, "Setting", "MainHeight", std::to_string(geometry->height * kTwipsPerPixel));
            store_.save(app, "Setting", "Mainmaximized", geometry->maximized ? "Yes" : "No");
        } catch (const std::exception&) {
        }
    }
    // The terminal's row belongs to the copy that holds it now.
    if (!leaseLost_) try {
            OnOffTerminal(*ctx_, "Qovrel", rt_.NomorTerminal, false);
        } catch (const std::exception& e) {
            ctx_->log(std::string("OnOffTerminal @") + e.what());
        }
    try {
        KirimData("NODE@=" + std::to_string(rt_.TerminalIndex) + "@=False");
    } catch (const std::exception&) {
    }
    try {
        TerminalRegister("Qovrel", "NC", rt_.TerminalIndex);
    } catch (const std::exception&) {
    }
    monitor_->close();
    if (stdio_) stdio_->stop();
    // Nothing of the link may reach the bridge once it is closed.
    p2p_->disconnect(this);
    p2p_->Close();
    p2p_->Stop();
    // The lease is released only after the link has stopped, so another copy can take the terminal
    // only once this one no longer delivers.
    if (lease_) lease_->release();
    TTP(db_);
}

} // namespace qovrel
