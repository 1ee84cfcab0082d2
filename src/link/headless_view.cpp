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
}

} // namespace qovrel
