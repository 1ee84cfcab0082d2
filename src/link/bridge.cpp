#include "link/bridge.h"

#include "foundation/config_values.h"
#include "foundation/connect.h"

namespace qovrel {

void BridgeConsole::SendBox(const std::string& label, const std::string& text) {
    if (bridge_.rt_.hideByte == 1) return;
    emit bridge_.consoleLine(QString::fromStdString(label), QString::fromStdString(text));
}

Bridge::Bridge(CommandLine commandLine, BridgeOptions options, QObject* parent)
    : QObject(parent), commandLine_(std::move(commandLine)), options_(std::move(options)) {
    util_ = std::make_unique<clsUtility>(options_.home, clock_);
    monitor_ = std::make_unique<QtMonitor>(options_.monitorPort, [this](const std::string& l, const std::string& t) {
        SendBox(l, t);
    });
    ctx_ = std::make_unique<Context>(
        Context{db_, *util_, clock_, store_, console_, pump_, *monitor_, rt_, keywords_});
    // The log of this terminal is known from the command line before anything else runs.
    rt_.TerminalName = commandLine_.terminalName;
    rt_.NomorTerminal = terminalNumberOf(commandLine_.terminalName);
    rt_.TerminalIndex = commandLine_.terminalIndex;
    rt_.label = commandLine_.label;
    db_.setLog([this](const std::string& line) { ctx_->log(line); });
}

Bridge::~Bridge() = default;

void Bridge::load() {
    std::string error;
    connected_ = Connect(db_, *util_, commandLine_.password, &error);
    // The password is not needed after this.
    std::fill(commandLine_.password.begin(), commandLine_.password.end(), '\0');
    commandLine_.password.clear();
    if (!connected_) {
        SendBox("Error", kConnectFailedText);
        ctx_->log(std::string(kConnectFailedText) + " " + error);
    }
    monitor_->BukaMonitor();
    if (!commandLine_.hasParts) return;
    getConfig(*ctx_);
    if (connected_)
        SendBox("Database", "Connected, " + std::to_string(keywords_.size()) + " keywords loaded");
}

} // namespace qovrel
