#pragma once

#include "p2p/devp2p.h"
#include "p2p/frame.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

namespace qovrel_peer {

struct Options {
    QString host;
    int port = 8002;
    QString peer, user, password, sendFile;
    int waitMs = 30000, drainMs = 3000;
    bool unescape = false, verbose = false, lineBreaks = false;
    p2p::Settings settings;
    int listenPort = 0;
};

bool parseOptions(const QCommandLineParser& cl, Options& o, QString* error);
// CR, LF and backslash as \r, \n, \\ (one text = one output line).
QString escapeText(const QString& text);
QString unescapeText(const QString& text);
// CR LF, CR and LF as one line break each, for a person reading the output.
QString lineBreakText(const QString& text);

class Peer : public QObject {
    Q_OBJECT
public:
    explicit Peer(Options o, QObject* parent = nullptr);
    void begin();

private:
    void trySearch();
    void retryLater(int error);
    void onLinked();
    void onLine(const QString& line);
    void onInputEnd();
    void maybeDrain();
    void finish(int code, const QString& message = {});
    void note(const QString& text);

    Options o_;
    devP2P p_;
    QElapsedTimer since_;
    QTimer retry_, waitLimit_;
    bool linked_ = false, inputEnded_ = false, fileDone_ = true, draining_ = false, finished_ = false;
    QStringList queued_;
    QSet<int> receiving_;        // incoming files not yet complete
    bool drained_ = false;
    bool lostFile_ = false;      // a file the peer sent did not arrive whole
};

}  // namespace qovrel_peer
