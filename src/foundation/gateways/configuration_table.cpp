#include "foundation/gateways/configuration_table.h"

#include <stdexcept>

namespace qovrel {

std::vector<std::pair<std::string, std::string>> ConfigurationTable::keywordRows() {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Row& r : db_.query("SELECT kode, parsing FROM configuration WHERE level IN (0,1,10) ORDER BY id"))
        rows.emplace_back(r.text("kode"), r.text("parsing"));
    return rows;
}

std::optional<std::string> ConfigurationTable::parsing(const std::string& kode) {
    return db_.query("SELECT parsing FROM configuration WHERE kode = ? ORDER BY id LIMIT 1", {kode})
        .optionalText("parsing");
}

std::optional<std::string> ConfigurationTable::informasiUmum() {
    return db_
        .query("SELECT parsing FROM configuration WHERE kode = 'InformasiUmum' AND katakunci = 'Normal' "
               "ORDER BY id DESC LIMIT 1")
        .optionalText("parsing");
}

std::int64_t ConfigurationTable::nextTrxId() {
    // LAST_INSERT_ID(expr) keeps the value written by this very statement for this connection,
    // so reading it back cannot see another terminal's number. Only the first row counts, as
    // for every configuration lookup.
    static constexpr const char* kTake =
        "UPDATE configuration SET parsing = LAST_INSERT_ID("
        "COALESCE(CAST(NULLIF(REGEXP_SUBSTR(TRIM(parsing), '^-?[0-9]{1,18}'), '') AS SIGNED), 0) + 1) "
        "WHERE kode = 'LastTRXID' ORDER BY id LIMIT 1";
    if (db_.execute(kTake) == 0) {
        db_.execute("INSERT INTO configuration (kode, parsing) SELECT 'LastTRXID', '0' FROM DUAL "
                    "WHERE NOT EXISTS (SELECT 1 FROM configuration WHERE kode = 'LastTRXID')");
        if (db_.execute(kTake) == 0) throw std::runtime_error("LastTRXID: no row to number from");
    }
    return db_.lastInsertId();
}

void ConfigurationTable::holdTrxId() {
    // The same row as nextTrxId (which makes it when it is missing), locked until the transaction ends.
    db_.execute("UPDATE configuration SET parsing = parsing WHERE kode = 'LastTRXID' ORDER BY id LIMIT 1");
}

std::uint64_t ConfigurationTable::setLastTrxId(const std::string& value) {
    return db_.execute("UPDATE configuration SET parsing = ? WHERE kode = 'LastTRXID'", {value});
}

std::optional<std::string> ConfigurationTable::biaya(const std::string& kode) {
    return db_.query("SELECT biaya FROM configuration WHERE kode = ? ORDER BY id LIMIT 1", {kode})
        .optionalText("biaya");
}

std::optional<std::string> ConfigurationTable::parsingLevel(const std::string& kode, int level) {
    return db_.query("SELECT parsing FROM configuration WHERE kode = ? AND level = ? ORDER BY id LIMIT 1",
                     {kode, level})
        .optionalText("parsing");
}

} // namespace qovrel
