/*
 * Subscribes to the bridge's console and record signals and writes them as UTF-8 text to the given
 * stream, flushing after each item so the output appears at once when it is piped. Console lines
 * are "label: text" plus a newline. Records are six tab-separated label and value lines followed
 * by a blank line, named by status as in the window. The stream is not owned, so it must outlive
 * the view.
 */
#include "link/headless_view.h"

#include "link/bridge.h"

namespace qovrel {

HeadlessView::HeadlessView(Bridge& bridge, std::FILE* out, QObject* parent) : QObject(parent), out_(out) {
    connect(&bridge, &Bridge::consoleLine, this, [this](const QString& label, const QString& text) {
        const QByteArray line = (label + ": " + text).toUtf8();
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out_);
        std::fputc('\n', out_);
        std::fflush(out_);
    });
    connect(&bridge, &Bridge::recordShown, this,
            [this](const QString& service, const QString& sender, const QString& reff, const QString& message,
                   const QString& timestamp, int status) {
                const QString text = "[SERVICE]\t" + service + "\n" + (status == 1 ? "[DESTINATION]\t" : "[SENDER]\t") +
                                     sender + "\n[REFF]\t" + reff + "\n[MESSAGE]\t" + message + "\n[TIMESTAMP]\t" +
                                     timestamp + "\n[STATUS]\t" +
                                     (status == 1 ? "Message Send" : status == 2 ? "Message Read" : "USSD Read") +
                                     "\n\n";
                const QByteArray bytes = text.toUtf8();
                std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), out_);
                std::fflush(out_);
            });
}

} // namespace qovrel
