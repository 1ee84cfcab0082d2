#pragma once

#include "foundation/text.h"
#include "support/test_db.h"

#include "../rules/other_terminal.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace qovrel::test {

// A comma-separated list from the environment (on-cluster exports the nodes' ports and sockets).
inline std::vector<std::string> envList(const char* name) {
    const char* v = std::getenv(name);
    return v ? split(v, ",") : std::vector<std::string>{};
}

// The scratch database reached through node `n` (0-based) of the cluster.
inline std::string nodeConnection(std::size_t n) {
    ServerEnv server = ScratchDatabase::instance().server();
    server.port = envList("QOVREL_GALERA_PORTS").at(n);
    server.socket = envList("QOVREL_GALERA_SOCKETS").at(n);
    return server.connectionString(ScratchDatabase::instance().name());
}

// Reads of this connection wait until the node has applied what the cluster committed before.
inline void causalReads(Database& db, bool on) {
    db.executeDirect(on ? "SET SESSION wsrep_sync_wait = 1" : "SET SESSION wsrep_sync_wait = 0");
}

} // namespace qovrel::test
