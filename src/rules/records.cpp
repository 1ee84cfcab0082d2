#include "rules/records.h"

namespace qovrel {

std::int64_t SimpanTransaksi(Context&, const std::string&, const std::string&, const std::string&, const std::string&,
                             const std::string&, std::int64_t, std::int64_t, std::int64_t, std::int64_t, int, int,
                             const std::string&) {
    return 0;
}
void SimpanOutbox(Context&, const std::string&, const std::string&, int, int, const std::string&, const std::string&) {}
void HapusJob(Context&, std::int64_t) {}
void OnOffTerminal(Context&, const std::string&, int, bool) {}

} // namespace qovrel
