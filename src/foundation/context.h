#pragma once

#include "foundation/db/database.h"
#include "foundation/env/clock.h"
#include "foundation/env/console.h"
#include "foundation/env/event_pump.h"
#include "foundation/env/monitor.h"
#include "foundation/env/settings_store.h"
#include "foundation/keyword_table.h"
#include "foundation/runtime.h"
#include "foundation/utility.h"

#include <string>

namespace qovrel {

// Everything a routine of the core reaches: the one connection, the utility component, the
// platform services and the process-wide values. The bridge owns one; tests build one
// around fakes.
struct Context {
    Database& db;
    clsUtility& util;
    const Clock& clock;
    SettingsStore& store;
    Console& console;
    EventPump& pump;
    Monitor& monitor;
    Runtime& rt;
    KeywordTable& keywords;

    // One line in this terminal's log ("Terminal #" + own number).
    void log(const std::string& text) const {
        util.WriteLog(util.logFolder(), "Terminal #" + std::to_string(rt.NomorTerminal), text);
    }
    // One line in another log of the log folder ("error", another terminal's log).
    void logTo(const std::string& name, const std::string& text) const { util.WriteLog(util.logFolder(), name, text); }
    // "yyyy-mm-dd hh:mm:ss" now.
    std::string now() const { return formatDateTime(clock.now()); }
};

} // namespace qovrel
