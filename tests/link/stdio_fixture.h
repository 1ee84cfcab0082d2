#pragma once

#include "qovrel_process.h"
#include "support/test_db.h"

#include <string>
#include <vector>

namespace qovrel::test {

// A terminal (number 5, index 1) run as a program over --link stdio against the scratch
// database: its row in `terminal`, a few command keywords, a per-user settings folder.
class StdioTest : public DbTest {
protected:
    void SetUp() override;

    // A reseller with one identity whose challenge is right.
    void reseller(const std::string& code, const std::string& name, long deposit, const std::string& identity,
                  const std::string& group = "UMUM", const std::string& upline = "");
    // The peer this terminal is linked to ("<name>@p2p" is the sender of every text).
    void peer(const std::string& name) { setting("Tarsim 2018", "Qovrel Setting", "Qovrel Center PeerName #5", name); }
    void setting(const std::string& app, const std::string& section, const std::string& key, const std::string& value) {
        saveChildSetting(config.path, app, section, key, value);
    }
    QovrelRun run(const std::vector<std::string>& input, bool closeInput = true, int timeoutMs = 40000);
    std::string logText(const std::string& name) const;

    TempDir config;
    int monitorPort = 0;
};

} // namespace qovrel::test
