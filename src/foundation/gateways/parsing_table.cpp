/*
 * Reads and changes `parsing` rows, each tying a product to a terminal with a command, target, buy
 * and sell price, priority, active flag and stock counter. Lookups take the product and terminal
 * codes, and the setters return the number of rows the server reports changed.
 */
#include "foundation/gateways/parsing_table.h"

namespace qovrel {

std::optional<ParsingTable::Route> ParsingTable::route(const std::string& kodeProduk, const std::string& terminal,
                                                       bool anyState) {
    // The two queries differ only in the active filter. ORDER BY id with LIMIT 1 picks the oldest
    // row when a product has several on the same terminal.
    Result r = anyState ? db_.query("SELECT cmd, terminal, target FROM parsing WHERE kode_produk = ? AND terminal = ? "
                                    "ORDER BY id ASC LIMIT 1",
                                    {kodeProduk, terminal})
                        : db_.query("SELECT cmd, terminal, target FROM parsing WHERE kode_produk = ? AND terminal = ? "
                                    "AND active = '1' ORDER BY id ASC LIMIT 1",
                                    {kodeProduk, terminal});
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    return Route{row.text("cmd"), row.text("terminal"), row.text("target")};
}

std::vector<std::string> ParsingTable::activeTerminalsOn(const std::string& kodeProduk) {
    std::vector<std::string> terminals;
    // A terminal counts only when both its `parsing` row and its `terminal` row are on. There is
    // no ORDER BY, and a terminal appears once per matching pair of rows.
    for (const Row& r : db_.query("SELECT p.terminal FROM parsing p JOIN terminal t ON p.terminal = t.terminal "
                                  "WHERE t.status = '1' AND p.kode_produk = ? AND p.active = '1'",
                                  {kodeProduk}))
        terminals.push_back(r.text(std::size_t{0}));
    return terminals;
}

bool ParsingTable::isActiveAt(const std::string& kodeProduk, const std::string& terminal,
                              std::optional<int> prioritas) {
    // The priority filter is added only when one is given; otherwise any active row at the
    // terminal answers true.
    if (prioritas)
        return !db_.query("SELECT terminal FROM parsing WHERE kode_produk = ? AND active = '1' AND terminal = ? "
                          "AND prioritas = ? LIMIT 1",
                          {kodeProduk, terminal, *prioritas})
                    .empty();
    return !db_.query("SELECT terminal FROM parsing WHERE kode_produk = ? AND active = '1' AND terminal = ? LIMIT 1",
                      {kodeProduk, terminal})
                .empty();
}

std::optional<std::string> ParsingTable::hargaBeli(const std::string& kodeProduk, const std::string& terminal) {
    // There is no active filter and no ORDER BY, so an inactive row answers too, and with several
    // rows the server picks which one.
    return db_
        .query("SELECT harga_beli FROM parsing WHERE kode_produk = ? AND terminal = ? LIMIT 1", {kodeProduk, terminal})
        .optionalText("harga_beli");
}

std::optional<std::string> ParsingTable::maxHargaJualAktif(const std::string& kodeProduk) {
    Result r = db_.query("SELECT MAX(harga_jual) AS harga_jual FROM parsing WHERE kode_produk = ? AND active = '1'",
                         {kodeProduk});
    // MAX always yields one row, holding NULL when no active row exists, so the nullopt comes from
    // the NULL check, not from empty().
    if (r.empty() || r.front().isNull("harga_jual")) return std::nullopt;
    return r.front().text("harga_jual");
}

std::uint64_t ParsingTable::setActive(const std::string& kodeProduk, const std::string& terminal, int active) {
    // The flag is bound as text, the same form ('1') the reads compare against.
    return db_.execute("UPDATE parsing SET active = ? WHERE kode_produk = ? AND terminal = ?",
                       {std::to_string(active), kodeProduk, terminal});
}

std::uint64_t ParsingTable::setDecStok(const std::string& kodeProduk, const std::string& terminal, std::int64_t stok) {
    return db_.execute("UPDATE parsing SET dec_stok = ? WHERE kode_produk = ? AND terminal = ?",
                       {stok, kodeProduk, terminal});
}

std::vector<std::pair<std::string, std::string>> ParsingTable::stokTerminal(const std::string& terminal) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Row& r :
         db_.query("SELECT kode_produk, dec_stok FROM parsing WHERE terminal = ? ORDER BY kode_produk ASC, id",
                   {terminal}))
        out.emplace_back(r.text("kode_produk"), r.text("dec_stok"));
    return out;
}

} // namespace qovrel
