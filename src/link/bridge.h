#pragma once

#include "foundation/context.h"
#include "foundation/db/database.h"
#include "foundation/env/clock.h"
#include "foundation/keyword_table.h"
#include "foundation/runtime.h"
#include "foundation/utility.h"
#include "link/command_line.h"
#include "link/qt_env.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace qovrel {

class Bridge;

// The console of the bridge: a line is shown unless the terminal is hidden; the window or
// the headless printer shows what the bridge emits.
class BridgeConsole final : public Console {
public:
    explicit BridgeConsole(Bridge& bridge) : bridge_(bridge) {}
    void SendBox(const std::string& label, const std::string& text) override;

private:
    Bridge& bridge_;
};

struct BridgeOptions {
    std::string home;          // program folder
    bool stdioLink = false;    // the link is standard input and output
    quint16 monitorPort = 8702;
};

// The bridge terminal: owns the connection, the utility component, the keyword table and
// the process-wide values, and runs every handler on the Qt main loop. The window (or the
// headless printer) is a view over it.
class Bridge : public QObject {
    Q_OBJECT
public:
    Bridge(CommandLine commandLine, BridgeOptions options, QObject* parent = nullptr);
    ~Bridge() override;

    // The start: connect, open the monitor, load the settings of the terminal.
    void load();

    Context& ctx() { return *ctx_; }
    Runtime& rt() { return rt_; }
    const CommandLine& commandLine() const { return commandLine_; }

    // A console line (label, text); shown unless console output is suppressed.
    void SendBox(const std::string& label, const std::string& text) { console_.SendBox(label, text); }

signals:
    void consoleLine(const QString& label, const QString& text);

private:
    friend class BridgeConsole;

    CommandLine commandLine_;
    BridgeOptions options_;

    SystemClock clock_;
    QtSettingsStore store_;
    QtEventPump pump_;
    BridgeConsole console_{*this};
    std::unique_ptr<QtMonitor> monitor_;
    Database db_;
    std::unique_ptr<clsUtility> util_;
    Runtime rt_;
    KeywordTable keywords_;
    std::unique_ptr<Context> ctx_;
    bool connected_ = false;
};

} // namespace qovrel
