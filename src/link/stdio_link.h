#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace qovrel {

// The link as standard input and output, for scripted runs: each input line is one text from
// the peer; each text sent is one output line with CR, LF and backslash escaped as \r, \n, \\.
// A thread only reads; every line is handed to the Qt thread. A line longer than the link's own
// text limit is not kept: it is refused (lineRefused) without holding its bytes.
class StdioLink : public QObject {
    Q_OBJECT
public:
    explicit StdioLink(std::FILE* in = stdin, std::FILE* out = stdout, QObject* parent = nullptr,
                       std::size_t maxLineBytes = 65536);
    ~StdioLink() override;

    void start();
    void stop();
    void send(const std::string& text);

    static std::string escape(const std::string& text);

signals:
    void lineReceived(const QString& text);
    void ended();
    // A line of `bytes` bytes, over the limit, was dropped.
    void lineRefused(qulonglong bytes);

private:
    void readLoop();

    std::FILE* in_;
    std::FILE* out_;
    std::size_t maxLineBytes_;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
};

} // namespace qovrel
