#pragma once

#include <string>

namespace qovrel {

// Monitor datagrams to the local computer, and texts posted to a window handle instead of the link.
class Monitor {
public:
    virtual ~Monitor() = default;
    virtual void KirimData(const std::string& text) = 0;
};

class TextPoster {
public:
    virtual ~TextPoster() = default;
    virtual void PostText(long handle, const std::string& text) = 0;
};

class NullMonitor final : public Monitor {
public:
    void KirimData(const std::string&) override {}
};

} // namespace qovrel
