#include "rules/job_queue.h"

namespace qovrel {

std::int64_t InsertQueue(Context&, const std::string&, const std::string&, const std::string&, const std::string&,
                         const std::string&, int, std::int64_t) {
    return 0;
}
void SimpanLastTrxId(Context&, const std::string&) {}

} // namespace qovrel
