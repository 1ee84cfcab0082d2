// qovrel-peer: a command-line end of the link.
//   qovrel-peer --server HOST[:PORT] --ca FILE --user NAME --password-file FILE --peer TARGET
//               [--wait SECONDS] [--drain SECONDS] [--send-file PATH] [--receive-dir DIR] ...
// Logs in, links to TARGET (or accepts TARGET's link), sends each line of standard input as
// one text, writes each received text as one line (CR, LF and backslash escaped as \r, \n,
// \\; with --line-breaks as real line breaks, for people), and after the end of input waits
// the drain time for more, then stops.
#include "peer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("qovrel-peer");
    QCoreApplication::setApplicationVersion(QOVREL_VERSION);
    std::signal(SIGPIPE, SIG_IGN);
    QCommandLineParser cl;
    cl.setApplicationDescription("Command-line peer of the Qovrel link.");
    cl.addHelpOption();
    cl.addVersionOption();
    cl.addOptions({
        {"server", "Search server.", "HOST[:PORT]"},
        {"ca", "CA certificate that signed the server's certificate (PEM).", "FILE"},
        {"fingerprint", "Pinned SHA-256 fingerprint of the server certificate (hex), instead of --ca.", "HEX"},
        {"user", "Own user name.", "NAME"},
        {"password-file", "File whose first line is the password.", "FILE"},
        {"peer", "The peer to link to.", "TARGET"},
        {"wait", "Seconds to keep trying until the peer is online and linked.", "SECONDS", "30"},
        {"drain", "Seconds to wait for more texts after the end of input.", "SECONDS", "3"},
        {"send-file", "Send this file once linked.", "PATH"},
        {"receive-dir", "Store received files in this folder (default: refuse files).", "DIR"},
        {"allow-overwrite", "Let a sender replace an existing received file."},
        {"force-relay", "Do not try a direct link; go through the server."},
        {"listen", "Address of the direct-link listener (default: every address).", "ADDRESS"},
        {"port", "Port of the direct-link listener (0: any).", "PORT", "0"},
        {"unescape", "Read \\r, \\n and \\\\ in input lines as CR, LF and backslash."},
        {"line-breaks", "Print CR LF, CR and LF in received texts as line breaks (for people; scripts "
                        "want the default, one escaped line per text)."},
        {"verbose", "Report progress on standard error."},
    });
    cl.process(app);

    qovrel_peer::Options o;
    QString error;
    if (!qovrel_peer::parseOptions(cl, o, &error)) {
        std::fprintf(stderr, "qovrel-peer: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    qovrel_peer::Peer peer(o);
    peer.begin();
    const int rc = app.exec();
    // The input thread may still be blocked in a read: leave without running destructors.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}
