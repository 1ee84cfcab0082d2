#pragma once

#include <string>

namespace qovrel {

// The operator's console: one line is a label and a text (the window colours the label).
class Console {
public:
    virtual ~Console() = default;
    virtual void SendBox(const std::string& label, const std::string& text) = 0;
};

class NullConsole final : public Console {
public:
    void SendBox(const std::string&, const std::string&) override {}
};

} // namespace qovrel
