#pragma once

#include "foundation/context.h"
#include "support/test_db.h"

#include <filesystem>
#include <string>

namespace qovrel::test {

// A second terminal on its own connection to the scratch database, for tests of two programs
// working on the same rows at the same time. `connection` reaches the scratch database through
// another server (a node of a cluster); empty: the test's server.
struct OtherTerminal {
    explicit OtherTerminal(const std::filesystem::path& home, int nomorTerminal = 6, const std::string& connection = {})
        : util(home.string(), clock), ctx{db, util, clock, store, console, pump, monitor, rt, keywords} {
        if (connection.empty()) ScratchDatabase::instance().open(db);
        else db.open(connection);
        rt.NomorTerminal = nomorTerminal;
        rt.TerminalName = "Terminal #" + std::to_string(nomorTerminal);
    }

    Database db;
    FakeClock clock;
    FakePump pump{clock};
    RecordingConsole console;
    RecordingMonitor monitor;
    MemorySettingsStore store;
    Runtime rt;
    KeywordTable keywords;
    clsUtility util;
    Context ctx;
};

} // namespace qovrel::test
