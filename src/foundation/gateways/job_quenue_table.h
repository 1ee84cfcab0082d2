#pragma once

#include "foundation/db/database.h"

#include <string>

namespace qovrel {

// SQL of the `job_quenue` table (jobs waiting for a terminal).
class JobQuenueTable {
public:
    explicit JobQuenueTable(Database& db) : db_(db) {}

    // A reply to a person: product "-", reseller and identity "ADMIN".
    void insertReply(const std::string& datetime, const std::string& tujuan, const std::string& pesan, int terminal);
    // True when at least one job waits for the terminal.
    bool hasJobFor(const std::string& terminal);

private:
    Database& db_;
};

} // namespace qovrel
