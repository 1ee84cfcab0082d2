#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace qovrel {

// What a reseller types -> command code. Keywords compare without regard to case; the first
// code added for a keyword keeps it.
class KeywordTable {
public:
    // Throws std::invalid_argument when the keyword is empty or already in the table.
    void TambahKataKunci(const std::string& kode, const std::string& keyword);
    // The command code of the keyword, "NC" when there is none.
    std::string KodePerintah(std::string_view keyword) const;
    void clear() { items_.clear(); }
    std::size_t size() const { return items_.size(); }

private:
    std::unordered_map<std::string, std::string> items_;
};

} // namespace qovrel
