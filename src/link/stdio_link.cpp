#include "link/stdio_link.h"

#include <QMetaObject>

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace qovrel {

StdioLink::StdioLink(std::FILE* in, std::FILE* out, QObject* parent) : QObject(parent), in_(in), out_(out) {}

StdioLink::~StdioLink() {
    stop();
}

void StdioLink::start() {
    reader_ = std::thread([this] { readLoop(); });
}

void StdioLink::stop() {
    stopping_ = true;
    // The reader looks at the flag at least every 100 ms.
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
}

void StdioLink::readLoop() {
    std::string line;
    int c;
    auto deliver = [this](std::string text) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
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
                deliver(line);
                line.clear();
            } else {
                line.push_back(static_cast<char>(c));
            }
        }
    }
    if (!line.empty() && !stopping_) deliver(line);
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
