// qovrel: one bridge terminal.
//   qovrel [--home DIR] [--headless] [--link stdio] [--metrics HOST:PORT] "Terminal #N@@label@@index@@password"
#include "link/bridge.h"
#include "link/command_line.h"
#include "link/frm_qovrel.h"
#include "link/headless_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Also the source of the manual page (help2man).
constexpr const char* kUsage =
    "Usage: qovrel [OPTION]... \"Terminal #N@@LABEL@@INDEX@@PASSWORD\"\n"
    "One terminal of a reseller network's transaction servers: it reads request texts from its\n"
    "peer over the link, prices and checks them, queues their jobs in the shared database and\n"
    "delivers the replies queued for it.\n"
    "\n"
    "The terminal text names terminal N, the label of the launching application, its index in\n"
    "the terminal register and the database password; an empty password is taken from the\n"
    "environment variable QOVREL_DB_PASSWORD (so that it is not on the command line).\n"
    "\n"
    "Options:\n"
    "  --home DIR            the program folder (Setting.ini, opcode.ini, log/); default:\n"
    "                        QOVREL_HOME, else the current folder\n"
    "  --headless            no window: console lines go to standard output\n"
    "  --link stdio          texts from the peer on standard input, texts to it on standard\n"
    "                        output (scripts and tests)\n"
    "  --metrics HOST:PORT   serve Prometheus metrics at http://HOST:PORT/metrics (a PORT\n"
    "                        alone: on 127.0.0.1); without it nothing is served\n"
    "  -h, --help            show this text and end\n"
    "  --version             show the version and end\n"
    "\n"
    "Environment:\n"
    "  QOVREL_DB_PASSWORD    the database password when the terminal text holds none\n"
    "  QOVREL_HOME           the program folder when --home is not given\n"
    "  QOVREL_MONITOR_PORT   UDP port of the monitor datagrams (default 8702)\n"
    "\n"
    "SIGINT and SIGTERM close the terminal as closing its window would.\n";

// Self-pipe for signals: onSignal writes one byte into end 1, and a QSocketNotifier on end 0
// handles it on the event loop, outside the signal handler. If socketpair fails, both ends stay -1
// and the handlers are never installed.
int signalPipe[2] = {-1, -1};

// Only write() is called in the handler. The value of the byte is never looked at; each byte only
// wakes the notifier once.
void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

// The folder is chosen in this order: --home, then a non-empty QOVREL_HOME, then the current
// folder. The first two are made absolute against the current folder, so --home data started in
// /opt gives /opt/data.
std::string programFolder(const qovrel::CommandLine& cl) {
    if (!cl.home.empty()) return std::filesystem::absolute(cl.home).string();
    if (const char* home = std::getenv("QOVREL_HOME"); home && *home) return std::filesystem::absolute(home).string();
    return std::filesystem::current_path().string();
}

} // namespace

int main(int argc, char** argv) {
    const char* envPassword = std::getenv("QOVREL_DB_PASSWORD");
    // Usage errors, --help, --version and the reserved case all end here, before any Qt
    // application or database connection exists. Usage errors end with status 2.
    qovrel::CommandLine cl = qovrel::parseCommandLine(argc, argv, envPassword ? envPassword : "");
    if (!cl.error.empty()) {
        std::fprintf(stderr, "qovrel: %s\n", cl.error.c_str());
        std::fprintf(stderr, "usage: qovrel [--home DIR] [--headless] [--link stdio] [--metrics HOST:PORT] "
                             "\"Terminal #N@@label@@index@@password\" (qovrel --help tells more)\n");
        return 2;
    }
    if (cl.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("qovrel %s\n", QOVREL_VERSION);
        return 0;
    }
    if (cl.reserved) return 0;
    // With SIGPIPE ignored, writing to a peer that has closed the stdio link returns an error
    // instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Headless mode uses a QCoreApplication, so no display is needed. A window needs QApplication.
    // Both are held through the base type.
    std::unique_ptr<QCoreApplication> app;
    if (cl.headless) app = std::make_unique<QCoreApplication>(argc, argv);
    else app = std::make_unique<QApplication>(argc, argv);

    qovrel::BridgeOptions options;
    options.home = programFolder(cl);
    options.stdioLink = cl.stdioLink;
    // If the variable is unset or empty, the monitor port keeps its default from BridgeOptions.
    if (const char* port = std::getenv("QOVREL_MONITOR_PORT"); port && *port)
        options.monitorPort = static_cast<quint16>(std::atoi(port));
    qovrel::Bridge bridge(cl, options);
    // When --metrics is given and serving fails, the process ends with status 2 before any view or
    // signal handling is set up.
    if (!cl.metrics.empty()) {
        std::string error;
        if (!bridge.serveMetrics(cl.metrics, &error)) {
            std::fprintf(stderr, "qovrel: %s\n", error.c_str());
            return 2;
        }
    }

    std::unique_ptr<qovrel::HeadlessView> headless;
    std::unique_ptr<qovrel::frmQovrel> window;
    if (cl.headless) {
        // Standard output carries the link when the link is standard input and output.
        headless = std::make_unique<qovrel::HeadlessView>(bridge, cl.stdioLink ? stderr : stdout);
        // In headless mode no window answers closeRequested, so this runs the close sequence
        // itself and ends the event loop with the bridge's exit status.
        QObject::connect(&bridge, &qovrel::Bridge::closeRequested, app.get(), [&] {
            bridge.closeSequence(nullptr);
            QCoreApplication::exit(bridge.exitStatus());
        });
    } else {
        window = std::make_unique<qovrel::frmQovrel>(bridge);
    }

    // SIGINT and SIGTERM close the terminal as its window would.
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, app.get(), [&] {
            char c;
            // The byte is read so the notifier does not fire again for it. With a window, closing
            // the window starts the usual close. Without one, emitting closeRequested reaches the
            // headless handler above.
            [[maybe_unused]] auto n = ::read(signalPipe[0], &c, 1);
            if (window) window->close();
            else emit bridge.closeRequested();
        });
        // The handlers are installed only after the notifier is connected, so a signal never
        // writes a byte that nothing reads. If socketpair failed, SIGINT and SIGTERM keep their
        // default actions.
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }

    // load runs after all the wiring, so a close or signal during it is handled. A nonzero exit
    // status means loading refused; the reason is printed and the event loop never starts.
    bridge.load();
    if (bridge.exitStatus() != 0) {
        std::fprintf(stderr, "qovrel: %s\n", bridge.refusal().c_str());
        return bridge.exitStatus();
    }
    // The window is destroyed before returning. A nonzero code from the event loop wins; otherwise
    // the bridge's exit status is returned.
    const int rc = app->exec();
    window.reset();
    return rc != 0 ? rc : bridge.exitStatus();
}
