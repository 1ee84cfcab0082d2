// The link: buttons, events, automatic login, the login switch and the end of a scripted run.
#include "link/bridge.h"

#include "foundation/gateways/job_quenue_table.h"
#include "link/stdio_link.h"
#include "p2p/devp2p.h"
#include "rules/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>

namespace qovrel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// Returns the stored host unless it holds the "NC" marker; otherwise it uses SearchHost from
// Setting.ini [Software], or "localhost" when that key is empty. The text may still carry a
// ":port" suffix, which searchAddress splits off.
QString Bridge::searchHost() const {
    if (serverHost_ != "NC") return q(serverHost_);
    // The default search host is a deployment value.
    const std::string fallback = util_->ReadINI("Setting.ini", "Software", "SearchHost");
    return q(fallback.empty() ? std::string("localhost") : fallback);
}

std::pair<QString, int> Bridge::searchAddress() const {
    // "host:port" reaches a search server on another port than 8002.
    QString host = searchHost();
    int port = 8002;
    // Only a single colon past the first character counts as a port separator, so a text with
    // several colons keeps its whole text and port 8002. For example, "relay.example:9000" gives
    // host "relay.example" and port 9000, while "relay:abc" or "relay:70000" stays whole as the
    // host with port 8002.
    const int colon = host.lastIndexOf(':');
    if (colon > 0 && host.indexOf(':') == colon) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            port = p;
            host = host.left(colon);
        }
    }
    return {host, port};
}

QString Bridge::searchServer() const {
    const auto [host, port] = searchAddress();
    // Joins the split address back, so a host given without a port shows as "host:8002".
    return host + ":" + QString::number(port);
}

void Bridge::setSearchServer() {
    const auto [host, port] = searchAddress();
    // Called before Start and before each Search, so a changed host or port takes effect on the
    // next login or search.
    p2p_->SearchHost(host);
    p2p_->SearchPort(port);
}

// A scripted (stdio) run always reports the linked state, so button states and metrics treat it as
// linked without asking the component.
int Bridge::linkState() const { return stdio_ ? p2p::StateLinked : p2p_->State(); }

void Bridge::applyLinkSettings() {
    // Trust for the search server and the folder for received files are the operator's.
    p2p::Settings s = p2p_->settings();
    // Relative paths are resolved against the program folder; absolute ones are kept as given.
    auto path = [this](const std::string& value) {
        QFileInfo info(q(value));
        return info.isAbsolute() ? info.filePath() : QDir(q(util_->programFolder())).filePath(q(value));
    };
    const std::string ca = util_->ReadINI("Setting.ini", "Software", "SearchCA");
    // An empty SearchCA or SearchFingerprint leaves that setting as the component had it. An empty
    // ReceiveFolder sets an empty folder instead of keeping the old one.
    if (!ca.empty()) s.caCertificates = QSslCertificate::fromPath(path(ca));
    const std::string fingerprint = util_->ReadINI("Setting.ini", "Software", "SearchFingerprint");
    if (!fingerprint.empty()) s.serverFingerprint = QByteArray::fromHex(QByteArray::fromStdString(fingerprint));
    const std::string files = util_->ReadINI("Setting.ini", "Software", "ReceiveFolder");
    s.fileFolder = files.empty() ? QString() : path(files);
    p2p_->setSettings(s);
}

void Bridge::btnStart_Click() {
    applyLinkSettings();
    p2p_->UserName(q(userName_));
    p2p_->PeerName(q(peerName_));
    p2p_->Password(q(password_));
    p2p_->Option(1);
    p2p_->TcpPort(0);
    p2p_->UdpPort(0);
    // The component logs in at start when it knows the search server, so that the peer can
    // find this terminal and link to it.
    setSearchServer();
    // The ports given as 0 are read back from the component after a successful Start, so the
    // status line shows the ports actually in use.
    const int error = p2p_->Start(3);
    if (error == 0) {
        emit pingLine("STARTED listening on TCPport " + QString::number(p2p_->TcpPort()) + " and UDPport " +
                      QString::number(p2p_->UdpPort()));
        AturTombol();
        timer1_.start();
        // AturTombol has just run, so the start button is off whenever the component reports a
        // state of 1 or more; only then does the automatic login begin.
        if (!buttons_.start) tmAutoLogin_.start();
    } else {
        // Prefers the component's own last error text and falls back to the generic text for the
        // code.
        SendBox("btnStart", p2p_->LastError().isEmpty() ? p2p::devP2P::ErrorText(error).toStdString()
                                                        : p2p_->LastError().toStdString());
        AturTombol();
    }
}

void Bridge::btnStop_Click() {
    p2p_->Stop();
    setLoggedIn(false);
    // With automatic login on, a stopped link is brought back by autoLoginTick.
    if (autoLogin_) tmAutoLogin_.start();
}

void Bridge::btnSearch_Click() {
    flashCount_ = 0;
    setSearchServer();
    p2p_->PeerName(q(peerName_));
    p2p_->Search("1");
    // The automatic login pauses while the search runs; onSearchDone restarts it whether the
    // search succeeds or fails.
    tmAutoLogin_.stop();
    emit statusText("Searching for " + q(peerName_));
}

void Bridge::btnConnect_Click() { p2p_->Link(descriptor_); }

void Bridge::btnSendText_Click(const QString& text) { p2p_->SendText(1, text, true); }

// Sets up forward slot 1. Port texts are trimmed and parsed with toInt, so a non-numeric port
// becomes 0. Returns an empty string on success, otherwise the error text, which is also shown
// through messageBox.
QString Bridge::btnAdd_Click(const QString& listenIp, const QString& listenPort, const QString& redirectIp,
                             const QString& redirectPort) {
    p2p::devP2PForward* channel = p2p_->Forward(1);
    channel->Type(0);
    channel->ListenIP(listenIp);
    channel->ListenPort(listenPort.trimmed().toInt());
    channel->RedirectIP(redirectIp);
    channel->RedirectPort(redirectPort.trimmed().toInt());
    const int error = p2p_->EnableForward(1);
    if (error == 0) return {};
    const QString text = p2p_->LastError().isEmpty() ? p2p::devP2P::ErrorText(error) : p2p_->LastError();
    emit messageBox(text);
    return text;
}

void Bridge::Command6_Click(const QString& localPath, const QString& fileTitle) {
    // An empty path is ignored, so nothing is sent.
    if (localPath.isEmpty()) return;
    const int error = p2p_->SendFile(101, localPath, fileTitle, true);
    if (error != 0) SendBox("FILE SEND:", p2p::devP2P::ErrorText(error).toStdString());
}

void Bridge::setDescriptor(const QString& d) {
    descriptor_ = d;
    emit descriptorChanged(d);
    // Whether the descriptor is empty decides if Connect is enabled and which button flashes, so
    // the buttons are recomputed on every change.
    AturTombol();
}

void Bridge::setLoggedIn(bool on) {
    loggedIn_ = on;
    emit loggedInChanged(on);
}

// Also ends any flashing. Below state 1 only the fields and Start are on. States 1 to 4 enable
// Stop and Search, plus Connect when a descriptor is held. State 5 and above enable Stop, Send
// Text and Add. For example, state 3 with no descriptor gives Stop and Search only.
void Bridge::AturTombol() {
    timer1_.stop();
    flashCount_ = 0;
    flashOn_ = false;
    emit flashStopped();
    const int s = linkState();
    ButtonStates b;
    if (s >= 1) {
        b.fields = false;
        b.start = false;
        b.stop = true;
        if (s >= 5) {
            b.connect = false;
            b.search = false;
            b.sendText = true;
            b.add = true;
        } else {
            b.connect = !descriptor_.isEmpty();
            b.sendText = false;
            b.add = false;
            b.search = true;
        }
    } else {
        b.fields = true;
        b.start = true;
        b.stop = b.connect = b.sendText = b.add = b.search = false;
    }
    buttons_ = b;
    emit buttonsChanged();
}

void Bridge::flashTick() {
    flashOn_ = !flashOn_;
    // Button 0 flashes while no descriptor is held, button 1 once a search has set one.
    emit flashButton(descriptor_.isEmpty() ? 0 : 1, flashOn_);
    // Six toggles make three on/off cycles; the button is then left off.
    if (++flashCount_ >= 6) {
        timer1_.stop();
        flashOn_ = false;
        emit flashStopped();
    }
}

// In console mode no link is needed, so the timer stops for good. Otherwise each tick takes
// whatever steps the current buttons allow. LoginSwitch reaches btnStart_Click, which recomputes
// buttons_, so a search can follow in the same tick.
void Bridge::autoLoginTick() {
    if (rt_.yConsole == 1) {
        tmAutoLogin_.stop();
        return;
    }
    if (!autoLogin_ || loggedIn_) return;
    if (buttons_.start) LoginSwitch();
    if (buttons_.search && descriptor_.isEmpty()) btnSearch_Click();
    if (buttons_.connect && !descriptor_.isEmpty()) btnConnect_Click();
}

void Bridge::onSearchDone(const QString&, const QString& peerXML, const QString&, int error) {
    if (error == 0) {
        searchNotice_.reset();
        SendBox("SEARCH done", "remote IP set.");
        // The peer XML becomes the descriptor, which enables Connect and switches the flashing to
        // that button.
        setDescriptor(peerXML);
        flashCount_ = 0;
        timer1_.start();
        tmAutoLogin_.start();
        emit statusText("SEARCH done, remote IP set.");
    } else {
        const QString text = p2p::devP2P::ErrorText(error);
        // The automatic login searches again every few seconds while the peer is away.
        if (searchNotice_.due(text.toStdString(), monotonic_.elapsed())) SendBox("SEARCH", text.toStdString());
        emit statusText("SEARCH " + text);
        tmAutoLogin_.start();
    }
}

void Bridge::onLinkDone(const QString& address, int port, int error) {
    AturTombol();
    if (error == 0) {
        const int type = p2p_->LinkType();
        const char* typeText = type == 1 ? "TCP" : type == 2 ? "UDP" : type == 3 ? "TCP Relayed" : "UNKNONW";
        SendBox("CONNECTED", std::string(typeText) + " to " + address.toStdString() + " (on port " +
                                 std::to_string(port) + ")");
        setDescriptor(QString());
        // linkUp_ opens the link path in KirimJob. readerReady_ and centre mode then let the
        // delivery tick start sending jobs.
        linkUp_ = true;
        setLoggedIn(true);
        readerReady_ = 1;
        startCentreMode();
        emit pingCleared();
    } else {
        const QString text = p2p::devP2P::ErrorText(error);
        SendBox("CONNECT FAILED", text.toStdString());
        emit statusText("CONNECT FAILED " + text);
    }
}

void Bridge::onStateChange(int state) {
    AturTombol();
    SendBox("STATE", p2p::devP2P::StateText(state).toStdString());
}

void Bridge::onStopped(int) {
    AturTombol();
    SendBox("p2p_Stopped", "DISCONNECTED");
    emit statusText("DISCONNECTED");
    // With linkUp_ false, KirimJob reports jobs as failed and leaves them for a later tick.
    linkUp_ = false;
    setLoggedIn(false);
    p2p_->Close();
    p2p_->Stop();
}

void Bridge::onPing() {
    // Every fifteenth ping clears the ping display before the new line is added.
    if (++pingCount_ >= 15) {
        pingCount_ = 0;
        emit pingCleared();
    }
    emit pingLine("[" + q(ctx_->now()) + "] PING");
}

// In console mode the terminal is marked on, and a failure there is only logged. The terminal name
// is written to Roduze, and the companion is started detached with the terminal number as its
// argument and the program folder as its working directory. A missing or failed companion is only
// reported: delivery starts either way. Outside console mode the link is started instead.
void Bridge::LoginSwitch() {
    if (rt_.yConsole == 1) {
        try {
            OnOffTerminal(*ctx_, "Qovrel", rt_.NomorTerminal, true);
        } catch (const std::exception& e) {
            ctx_->log(std::string("OnOffTerminal @") + e.what());
        }
        util_->WriteINI("Setting.ini", "Software", "Roduze", rt_.TerminalName);
        // The companion program is the operator's: Setting.ini [Software] Companion, by default
        // Qovrel___ in the program folder.
        std::string companion = util_->ReadINI("Setting.ini", "Software", "Companion");
        if (companion.empty()) companion = "Qovrel___";
        const QString folder = q(util_->programFolder());
        QFileInfo program(q(companion));
        const QString path = program.isAbsolute() ? program.filePath() : QDir(folder).filePath(q(companion));
        if (!QFileInfo(path).isExecutable() || QFileInfo(path).isDir()) {
            SendBox("Service", "Program pendamping tidak ada: " + path.toStdString());
        } else if (!QProcess::startDetached(path, {QString::number(rt_.NomorTerminal)}, folder)) {
            SendBox("Service", "Program pendamping gagal dijalankan: " + path.toStdString());
        }
        readerReady_ = 1;
        setLoggedIn(true);
        startCentreMode();
        tmStartLogin_.stop();
        // Drops the first 11 characters of ctx_->now() for the shown time.
        const std::string time = ctx_->now().substr(11);
        emit statusText("Roduze ON " + q(time));
        SendBox("Service", "Swit To Roduze " + time);
        return;
    }
    // A scripted run's link stands from the start.
    if (!stdio_) btnStart_Click();
    tmStartLogin_.stop();
}

void Bridge::stdioEnded() {
    stdioEof_ = true;
    stdioQuiet_.invalidate();
    // End of input does not close at once; the drain timer waits for the work still in hand.
    stdioDrain_.start();
}

void Bridge::stdioDrainTick() {
    if (closed_) return;
    // The run counts as waiting while a text is being read or queued, or a job for this terminal
    // remains. A database error counts as nothing waiting, so a lost database cannot hold the run
    // open.
    bool waiting = reading_ || !pending_.empty();
    if (!waiting) {
        try {
            waiting = JobQuenueTable(db_).hasJobFor(std::to_string(rt_.NomorTerminal));
        } catch (const std::exception&) {
            waiting = false;
        }
    }
    if (waiting) {
        stdioQuiet_.invalidate();
        return;
    }
    if (!stdioQuiet_.isValid()) stdioQuiet_.start();
    // Closes only after 2000 ms of unbroken quiet; any waiting tick resets the quiet clock.
    if (stdioQuiet_.elapsed() >= 2000) {
        stdioDrain_.stop();
        emit closeRequested();
    }
}

} // namespace qovrel
