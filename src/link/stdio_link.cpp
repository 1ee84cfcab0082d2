/*
 * Reads the peer's texts from standard input on a thread of its own, while send() writes on the
 * caller's thread. readLoop splits the input into lines and posts each line, each refusal and the
 * end of input to the object's Qt thread as queued calls. Each of those calls checks stopping_
 * again, so nothing is emitted once stop() has run. The destructor calls stop(), so the reader
 * does not outlive the object.
 */
#include "link/stdio_link.h"

#include <QMetaObject>

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace qovrel {

StdioLink::StdioLink(std::FILE* in, std::FILE* out, QObject* parent, std::size_t maxLineBytes)
    : QObject(parent), in_(in), out_(out), maxLineBytes_(maxLineBytes) {}

StdioLink::~StdioLink() {
    stop();
}

void StdioLink::start() {
    reader_ = std::thread([this] { readLoop(); });
}

// The id check keeps a stop() reached on the reader thread from joining itself.
void StdioLink::stop() {
    stopping_ = true;
    // The reader looks at the flag at least every 100 ms.
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
}

void StdioLink::readLoop() {
    std::string line;
    int c;
    std::size_t overlong = 0; // bytes of a line over the limit so far, not kept
    auto refuse = [this](std::size_t bytes) {
        QMetaObject::invokeMethod(this, [this, bytes] { if (!stopping_) emit lineRefused(bytes); }, Qt::QueuedConnection);
    };
    // One trailing CR is dropped before the limit check, so a line may collect one byte over the
    // limit: with a limit of 4, "abcd\r" is delivered as "abcd" and "abcde" is refused with 5.
    auto deliver = [this, &refuse](std::string text) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.size() > maxLineBytes_) return refuse(text.size());
        const QString t = QString::fromStdString(text);
        QMetaObject::invokeMethod(this, [this, t] { if (!stopping_) emit lineReceived(t); }, Qt::QueuedConnection);
    };
    const int fd = fileno(in_);
    char buffer[4096];
    while (!stopping_) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            c = buffer[i];
            if (c == '\n') {
                if (overlong > 0) refuse(overlong);
                else deliver(line);
                line.clear();
                overlong = 0;
            } else if (overlong > 0) {
                ++overlong;
            } else if (line.size() >= maxLineBytes_ + 1) { // one more for a CR before the LF
                overlong = line.size() + 1;
                std::string().swap(line);
            } else {
                line.push_back(static_cast<char>(c));
            }
        }
    }
    // A last line without an LF is still handled, and ended is posted after every line, so it
    // reaches the Qt thread last.
    if (overlong > 0 && !stopping_) refuse(overlong);
    else if (!line.empty() && !stopping_) deliver(line);
    QMetaObject::invokeMethod(this, [this] { if (!stopping_) emit ended(); }, Qt::QueuedConnection);
}

std::string StdioLink::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

void StdioLink::send(const std::string& text) {
    const std::string line = escape(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fflush(out_);
}

} // namespace qovrel
