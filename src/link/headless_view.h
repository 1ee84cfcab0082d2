#pragma once

#include <QObject>

#include <cstdio>

namespace qovrel {

class Bridge;

// The bridge without widgets: console lines are printed, one per line, to `out`.
class HeadlessView : public QObject {
    Q_OBJECT
public:
    HeadlessView(Bridge& bridge, std::FILE* out, QObject* parent = nullptr);

private:
    std::FILE* out_;
};

} // namespace qovrel
