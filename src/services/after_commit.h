#pragma once

#include "foundation/context.h"

#include <string>
#include <utility>
#include <vector>

namespace qovrel {

// What a money transaction decided to say: replies and log lines. They go out only once the
// transaction has committed; a transaction that is run again, or rolled back, must not have
// answered or logged anything.
class AfterCommit {
public:
    void clear() {
        replies_.clear();
        logs_.clear();
    }
    // A reply through this terminal (recipient: an identity or a reseller code).
    void reply(std::string recipient, std::string text) { replies_.emplace_back(std::move(recipient), std::move(text)); }
    // A line in the log `name` of the log folder; an empty name is this terminal's own log.
    void log(std::string text, std::string name = {}) { logs_.emplace_back(std::move(name), std::move(text)); }
    // Queues the replies, then writes the log lines, each in the order given.
    void run(Context& ctx) const;

private:
    std::vector<std::pair<std::string, std::string>> replies_;
    std::vector<std::pair<std::string, std::string>> logs_;
};

} // namespace qovrel
