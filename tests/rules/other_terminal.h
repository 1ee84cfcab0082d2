#pragma once

#include "foundation/context.h"
#include "support/test_db.h"

#include <filesystem>

namespace qovrel::test {

// A second terminal on its own connection to the scratch database, for tests of two programs
// working on the same rows at the same time.
struct OtherTerminal {
    explicit OtherTerminal(const std::filesystem::path& home, int nomorTerminal = 6)
        : util(home.string(), clock), ctx{db, util, clock, store, console, pump, monitor, rt, keywords} {
        ScratchDatabase::instance().open(db);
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
