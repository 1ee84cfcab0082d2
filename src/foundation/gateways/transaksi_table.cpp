#include "foundation/gateways/transaksi_table.h"

namespace qovrel {

std::int64_t TransaksiTable::insert(const Entry& e) {
    db_.execute("INSERT INTO transaksi (kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, "
                "kode_reseller, hp_reseller, deposit_awal, deposit_akhir, harga_beli, harga_dasar, terminal, status, "
                "keterangan) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {e.kodeTransaksi, e.datetime, e.datetime, e.kodeProduk, e.tujuan, e.kodeReseller, e.hpReseller,
                 static_cast<long long>(e.depositAwal), static_cast<long long>(e.depositAkhir),
                 static_cast<long long>(e.hargaBeli), static_cast<long long>(e.hargaDasar), e.terminal, e.status,
                 e.keterangan});
    return db_.lastInsertId();
}

std::optional<std::string> TransaksiTable::sumMenunggu(const std::string& kodeReseller) {
    Result r = db_.query("SELECT SUM(harga_beli) AS total FROM transaksi WHERE status = '2' AND kode_reseller = ?",
                         {kodeReseller});
    if (r.empty() || r.front().isNull("total")) return std::nullopt;
    return r.front().text("total");
}

std::optional<std::string> TransaksiTable::sumMenungguCompanion(const std::string& kodeReseller) {
    Result r = db_.query("SELECT SUM(harga_beli) AS total FROM transaksi_ WHERE status = '2' AND kode_reseller = ?",
                         {kodeReseller});
    if (r.empty() || r.front().isNull("total")) return std::nullopt;
    return r.front().text("total");
}

bool TransaksiTable::adaTransaksiHariIni(const std::string& dayStart, const std::string& dayEnd,
                                         const std::string& kodeProduk, const std::string& terminal) {
    return !db_.query("SELECT terminal FROM transaksi WHERE datetime_transaksi BETWEEN ? AND ? AND kode_produk = ? "
                      "AND status IN (1,2) AND terminal = ? LIMIT 1",
                      {dayStart, dayEnd, kodeProduk, terminal})
                .empty();
}

std::optional<std::string> TransaksiTable::terminalTersedikit(const std::string& dayStart, const std::string& dayEnd,
                                                              const std::string& kodeProduk,
                                                              const std::vector<std::string>& terminals) {
    if (terminals.empty()) return std::nullopt;
    std::string sql = "SELECT terminal, COUNT(*) AS jumlah FROM transaksi WHERE datetime_transaksi BETWEEN ? AND ? "
                      "AND kode_produk = ? AND status IN (1,2) AND terminal IN (?";
    for (std::size_t i = 1; i < terminals.size(); ++i) sql += ",?";
    sql += ") GROUP BY terminal ORDER BY COUNT(*) ASC LIMIT 1";
    Database::Params params{dayStart, dayEnd, kodeProduk};
    for (const std::string& t : terminals) params.emplace_back(t);
    Result r = db_.query(sql, params);
    if (r.empty()) return std::nullopt;
    return r.front().text("terminal");
}

} // namespace qovrel
