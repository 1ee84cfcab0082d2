#pragma once

#include <string>

namespace qovrel::test {

// The body of GET http://127.0.0.1:PORT/metrics; empty when nothing answered.
std::string scrapeMetrics(int port);

// What `promtool check metrics` says of a scrape; `ok` when it accepts it.
struct PromtoolVerdict {
    bool ok = false;
    std::string output;
};
PromtoolVerdict promtoolCheck(const std::string& scrape);

} // namespace qovrel::test
