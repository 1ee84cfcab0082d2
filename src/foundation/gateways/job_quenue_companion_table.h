#pragma once

#include "foundation/db/database.h"

#include <string>

namespace qovrel {

// SQL of `job_quenue_`, the companion queue another program of the family keeps.
class JobQuenueCompanionTable {
public:
    explicit JobQuenueCompanionTable(Database& db) : db_(db) {}

    // True when a job for the product and destination waits there.
    bool hasJob(const std::string& kodeProduk, const std::string& tujuan);

private:
    Database& db_;
};

} // namespace qovrel
