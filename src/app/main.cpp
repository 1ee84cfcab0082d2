// qovrel: one bridge terminal.
//   qovrel [--home DIR] [--headless] [--link stdio] "Terminal #N@@label@@index@@password"
#include "link/bridge.h"
#include "link/command_line.h"
#include "link/headless_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::string programFolder(const qovrel::CommandLine& cl) {
    if (!cl.home.empty()) return std::filesystem::absolute(cl.home).string();
    if (const char* home = std::getenv("QOVREL_HOME"); home && *home) return std::filesystem::absolute(home).string();
    return std::filesystem::current_path().string();
}

} // namespace

int main(int argc, char** argv) {
    const char* envPassword = std::getenv("QOVREL_DB_PASSWORD");
    qovrel::CommandLine cl = qovrel::parseCommandLine(argc, argv, envPassword ? envPassword : "");
    if (!cl.error.empty()) {
        std::fprintf(stderr, "qovrel: %s\n", cl.error.c_str());
        std::fprintf(stderr,
                     "usage: qovrel [--home DIR] [--headless] [--link stdio] \"Terminal #N@@label@@index@@password\"\n");
        return 2;
    }
    if (cl.reserved) return 0;

    std::unique_ptr<QCoreApplication> app;
    if (cl.headless) app = std::make_unique<QCoreApplication>(argc, argv);
    else app = std::make_unique<QApplication>(argc, argv);

    qovrel::BridgeOptions options;
    options.home = programFolder(cl);
    options.stdioLink = cl.stdioLink;
    qovrel::Bridge bridge(cl, options);
    // Standard output carries the link when it is standard input and output.
    qovrel::HeadlessView view(bridge, cl.stdioLink ? stderr : stdout);
    bridge.load();
    return app->exec();
}
