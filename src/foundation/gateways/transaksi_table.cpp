/*
 * Reads and writes the transaksi ledger and its reporting table transaksi_ with parameterized
 * statements on the shared Database. Inserts return lastInsertId, and updates target a row by id.
 * Reads return nullopt, zero or an empty list when nothing matches, and sums come back as text
 * exactly as the server formats them. Time windows are passed as strings, and both ends count. The
 * locking payment read keeps its row locked only inside an open transaction, so a caller reads it
 * and calls batalkan before committing.
 */
#include "foundation/gateways/transaksi_table.h"

#include "foundation/text.h"

namespace qovrel {

std::int64_t TransaksiTable::insert(const Entry& e) {
    // datetime is bound twice, so datetime_sms and datetime_transaksi always match. The integer
    // amounts are cast to long long for binding, in the same order as the column list.
    db_.execute("INSERT INTO transaksi (kode_transaksi, datetime_sms, datetime_transaksi, kode_produk, tujuan, "
                "kode_reseller, hp_reseller, deposit_awal, deposit_akhir, harga_beli, harga_dasar, terminal, status, "
                "keterangan) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {e.kodeTransaksi, e.datetime, e.datetime, e.kodeProduk, e.tujuan, e.kodeReseller, e.hpReseller,
                 static_cast<long long>(e.depositAwal), static_cast<long long>(e.depositAkhir),
                 static_cast<long long>(e.hargaBeli), static_cast<long long>(e.hargaDasar), e.terminal, e.status,
                 e.keterangan});
    // This returns the new row's id only when nothing else runs on the connection between the
    // insert and this read.
    return db_.lastInsertId();
}

std::optional<std::string> TransaksiTable::sumMenunggu(const std::string& kodeReseller) {
    // SUM over no rows gives one row whose total is NULL. The isNull check turns that case, like
    // an empty result, into nullopt instead of a zero.
    Result r = db_.query("SELECT SUM(harga_beli) AS total FROM transaksi WHERE status = '2' AND kode_reseller = ?",
                         {kodeReseller});
    if (r.empty() || r.front().isNull("total")) return std::nullopt;
    return r.front().text("total");
}

std::optional<std::string> TransaksiTable::sumMenungguCompanion(const std::string& kodeReseller) {
    // This is the same query as sumMenunggu but against transaksi_, so the two totals differ
    // whenever the tables hold different waiting rows.
    Result r = db_.query("SELECT SUM(harga_beli) AS total FROM transaksi_ WHERE status = '2' AND kode_reseller = ?",
                         {kodeReseller});
    if (r.empty() || r.front().isNull("total")) return std::nullopt;
    return r.front().text("total");
}

bool TransaksiTable::adaTransaksiHariIni(const std::string& dayStart, const std::string& dayEnd,
                                         const std::string& kodeProduk, const std::string& terminal) {
    // status IN (1,2) counts both successful and waiting rows. LIMIT 1 stops at the first hit
    // because only existence matters.
    return !db_.query("SELECT terminal FROM transaksi WHERE datetime_transaksi BETWEEN ? AND ? AND kode_produk = ? "
                      "AND status IN (1,2) AND terminal = ? LIMIT 1",
                      {dayStart, dayEnd, kodeProduk, terminal})
                .empty();
}

std::optional<std::string> TransaksiTable::terminalTersedikit(const std::string& dayStart, const std::string& dayEnd,
                                                              const std::string& kodeProduk,
                                                              const std::vector<std::string>& terminals) {
    // The IN clause always starts with one placeholder, so an empty list would leave it unbound.
    // Returning early avoids that.
    if (terminals.empty()) return std::nullopt;
    std::string sql = "SELECT terminal, COUNT(*) AS jumlah FROM transaksi WHERE datetime_transaksi BETWEEN ? AND ? "
                      "AND kode_produk = ? AND status IN (1,2) AND terminal IN (?";
    // One more placeholder is added for each further terminal: three terminals give IN (?,?,?).
    for (std::size_t i = 1; i < terminals.size(); ++i)
        sql += ",?";
    // GROUP BY only yields terminals that have matching rows, so a listed terminal with no
    // transactions that day is never chosen. When none of them has any, the result is nullopt.
    sql += ") GROUP BY terminal ORDER BY COUNT(*) ASC LIMIT 1";
    // The parameters must follow the placeholder order: the two times, then the product, then each
    // terminal in list order.
    Database::Params params{dayStart, dayEnd, kodeProduk};
    for (const std::string& t : terminals)
        params.emplace_back(t);
    return db_.query(sql, params).optionalText("terminal");
}

std::optional<TransaksiTable::Terakhir> TransaksiTable::terakhirBerhasil(const std::string& kodeReseller,
                                                                         const std::string& kodeProduk,
                                                                         const std::string& tujuan,
                                                                         const std::string& now) {
    // now is bound once for each TIMESTAMPDIFF, so ages are measured against the caller's time
    // rather than the server clock. ORDER BY id DESC picks the newest matching row.
    Result r = db_.query("SELECT TIMESTAMPDIFF(HOUR, datetime_transaksi, ?) AS selisih_jam, "
                         "TIMESTAMPDIFF(MINUTE, datetime_transaksi, ?) AS selisih_menit, datetime_transaksi, status, "
                         "sn, keterangan, terminal FROM transaksi WHERE tujuan = ? AND kode_produk = ? "
                         "AND status IN (1,2) AND kode_reseller = ? ORDER BY id DESC LIMIT 1",
                         {now, now, tujuan, kodeProduk, kodeReseller});
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    // Aggregate initialization fills Terakhir in member order, so these reads must stay in the
    // order the struct declares its fields.
    return Terakhir{row.integer("selisih_jam"),
                    row.integer("selisih_menit"),
                    row.text("datetime_transaksi"),
                    row.integer("status"),
                    row.text("sn"),
                    row.text("keterangan"),
                    row.integer("terminal")};
}

std::optional<TransaksiTable::Status> TransaksiTable::statusTerakhir(const std::string& kodeReseller,
                                                                     const std::string& kodeProduk,
                                                                     const std::string& tujuan,
                                                                     const std::string& now) {
    // The nested SUBSTRING_INDEX keeps the text between the first and second '#': 'A#123#X' gives
    // '123'. A code with no '#' comes back whole. TIMESTAMPDIFF counts whole hours, so a row
    // 11h59m old is kept and one 12h00m old is not.
    Result r = db_.query("SELECT SUBSTRING_INDEX(SUBSTRING_INDEX(kode_transaksi, '#', 2), '#', -1) AS trxid, "
                         "datetime_transaksi, terminal, status, keterangan, sn FROM transaksi "
                         "WHERE kode_reseller = ? AND kode_produk = ? AND tujuan = ? "
                         "AND TIMESTAMPDIFF(HOUR, datetime_transaksi, ?) < 12 ORDER BY id DESC LIMIT 1",
                         {kodeReseller, kodeProduk, tujuan, now});
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    // Status is filled in member order, like Terakhir.
    return Status{row.text("trxid"),     row.text("datetime_transaksi"), row.integer("terminal"),
                  row.integer("status"), row.text("keterangan"),         row.text("sn")};
}

std::optional<std::string> TransaksiTable::menungguUntukTujuan(const std::string& tujuan, const std::string& now) {
    // No reseller or product filter applies, so any waiting row to this destination in the last 12
    // whole hours counts, and the newest one's product is returned.
    return db_
        .query("SELECT kode_produk FROM transaksi WHERE status = '2' AND tujuan = ? "
               "AND TIMESTAMPDIFF(HOUR, datetime_transaksi, ?) < 12 ORDER BY id DESC LIMIT 1",
               {tujuan, now})
        .optionalText("kode_produk");
}

namespace {
// This is shared by the three daily sums to turn an empty result or a NULL total into nullopt.
std::optional<std::string> sumOf(Result r) {
    if (r.empty() || r.front().isNull("total")) return std::nullopt;
    return r.front().text("total");
}
} // namespace

std::optional<std::string> TransaksiTable::sumProdukBerhasil(const std::string& kodeReseller,
                                                             const std::string& dayStart, const std::string& dayEnd) {
    // kode_produk <> '-' leaves out the deposit-transfer rows, which carry '-' as their product.
    return sumOf(db_.query("SELECT SUM(harga_beli) AS total FROM transaksi_ WHERE datetime_transaksi BETWEEN ? AND ? "
                           "AND kode_produk <> '-' AND status = '1' AND kode_reseller = ?",
                           {dayStart, dayEnd, kodeReseller}));
}

std::optional<std::string> TransaksiTable::sumTransferKeluar(const std::string& kodeReseller,
                                                             const std::string& dayStart, const std::string& dayEnd) {
    // Here the reseller is bound first and the times last, following this query's placeholder
    // order.
    return sumOf(db_.query("SELECT SUM(harga_beli) AS total FROM transaksi_ WHERE kode_reseller = ? "
                           "AND kode_transaksi = '1-out' AND status = '1' AND kode_produk = '-' "
                           "AND datetime_transaksi BETWEEN ? AND ?",
                           {kodeReseller, dayStart, dayEnd}));
}

std::optional<std::string> TransaksiTable::sumBayarTagihan(const std::string& kodeReseller, const std::string& dayStart,
                                                           const std::string& dayEnd) {
    // No kode_reseller filter applies: rows are found by their note, which names the payer. The
    // literal ' Rp.' right after the code keeps 'R1' from also matching a note written for 'R10'.
    return sumOf(db_.query("SELECT SUM(harga_beli) AS total FROM transaksi_ WHERE kode_transaksi = '1' "
                           "AND status = '1' AND keterangan LIKE ? AND datetime_transaksi BETWEEN ? AND ?",
                           {"Proses BayarTagihanPLN oleh " + escapeLike(kodeReseller) + " Rp.%", dayStart, dayEnd}));
}

std::int64_t TransaksiTable::jumlahProdukBerhasil(const std::string& kodeReseller, const std::string& dayStart,
                                                  const std::string& dayEnd) {
    // Unlike the sums above, this counts rows in the ledger transaksi, not in transaksi_.
    Result r = db_.query("SELECT COUNT(*) AS jumlah FROM transaksi WHERE status = '1' AND kode_reseller = ? "
                         "AND datetime_transaksi BETWEEN ? AND ? AND NOT kode_produk = '-'",
                         {kodeReseller, dayStart, dayEnd});
    // COUNT returns one row even when nothing matches. value_or(0) covers a result with no
    // readable count.
    return r.firstInteger("jumlah").value_or(0);
}

bool TransaksiTable::adaTambahDeposit(const std::string& target, std::int64_t amount, const std::string& dayStart,
                                      const std::string& dayEnd, const std::string& sender) {
    // The >= and <= pair includes both ends, like BETWEEN. The blank after the sender in the
    // pattern keeps sender 'R1' from matching a note written by 'R10'.
    return !db_.query("SELECT id FROM transaksi WHERE kode_reseller = ? AND harga_beli = ? "
                      "AND datetime_transaksi >= ? AND datetime_transaksi <= ? AND keterangan LIKE ? LIMIT 1",
                      {target, static_cast<long long>(amount), dayStart, dayEnd,
                       "%Penambahan Deposit oleh " + escapeLike(sender) + " %"})
                .empty();
}

std::optional<std::pair<std::string, std::string>> TransaksiTable::menungguTerakhir(const std::string& kodeReseller,
                                                                                   const std::string& dayStart,
                                                                                   const std::string& dayEnd) {
    // ORDER BY id DESC returns the newest waiting row in the window. Both values come back as
    // text.
    Result r = db_.query("SELECT kode_produk, harga_beli FROM transaksi WHERE status = '2' AND kode_reseller = ? "
                         "AND datetime_transaksi BETWEEN ? AND ? ORDER BY id DESC LIMIT 1",
                         {kodeReseller, dayStart, dayEnd});
    if (r.empty()) return std::nullopt;
    // The pair is (product, price), matching the order of the SELECT.
    return std::make_pair(r.front().text("kode_produk"), r.front().text("harga_beli"));
}

namespace {
// Both payment reads go through this, so the locking and non-locking versions build Menunggu the
// same way.
std::optional<TransaksiTable::Menunggu> menungguOf(const Result& r) {
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    return TransaksiTable::Menunggu{row.integer("id"), row.text("harga_beli"), row.text("deposit_awal"),
                                    row.text("deposit_akhir")};
}
} // namespace

std::optional<TransaksiTable::Menunggu> TransaksiTable::pembayaranMenunggu(const std::string& kodeReseller,
                                                                          const std::string& kodeTransaksi,
                                                                          const std::string& dayStart,
                                                                          const std::string& dayEnd) {
    // ORDER BY id ascending picks the oldest waiting payment with this code, unlike
    // menungguTerakhir, which takes the newest.
    return menungguOf(db_.query("SELECT id, harga_beli, deposit_awal, deposit_akhir FROM transaksi "
                                "WHERE kode_reseller = ? AND kode_transaksi = ? AND status = '2' "
                                "AND datetime_transaksi BETWEEN ? AND ? ORDER BY id LIMIT 1",
                                {kodeReseller, kodeTransaksi, dayStart, dayEnd}));
}

std::optional<TransaksiTable::Menunggu> TransaksiTable::pembayaranMenungguForUpdate(const std::string& kodeReseller,
                                                                                   const std::string& kodeTransaksi,
                                                                                   const std::string& dayStart,
                                                                                   const std::string& dayEnd) {
    // FOR UPDATE holds the lock until commit or rollback. A second locking read of the same row
    // waits until the first transaction ends. Outside a transaction the lock lasts only for this
    // statement.
    return menungguOf(db_.query("SELECT id, harga_beli, deposit_awal, deposit_akhir FROM transaksi "
                                "WHERE kode_reseller = ? AND kode_transaksi = ? AND status = '2' "
                                "AND datetime_transaksi BETWEEN ? AND ? ORDER BY id LIMIT 1 FOR UPDATE",
                                {kodeReseller, kodeTransaksi, dayStart, dayEnd}));
}

std::uint64_t TransaksiTable::batalkan(std::int64_t id, std::int64_t depositAwal, std::int64_t depositAkhir,
                                       const std::string& keterangan) {
    // The WHERE matches on id alone, so any status condition has to be met by the read that found
    // the id. The balances are stored exactly as passed in.
    return db_.execute("UPDATE transaksi SET deposit_awal = ?, deposit_akhir = ?, status = '0', keterangan = ? "
                       "WHERE id = ?",
                       {static_cast<long long>(depositAwal), static_cast<long long>(depositAkhir), keterangan,
                        static_cast<long long>(id)});
}

std::int64_t TransaksiTable::countRiwayat(Riwayat kind, const std::string& kodeReseller, const std::string& dayStart,
                                         const std::string& dayEnd) {
    // Both queries bind the times first and then the reseller, so one parameter list serves either
    // kind. Any kind other than Transfer takes the product query.
    const char* sql = kind == Riwayat::Transfer
                          ? "SELECT COUNT(*) AS n FROM transaksi_ WHERE kode_transaksi = '1-out' AND status = '1' "
                            "AND kode_produk = '-' AND datetime_transaksi BETWEEN ? AND ? AND kode_reseller = ?"
                          : "SELECT COUNT(*) AS n FROM transaksi_ WHERE status = '1' AND datetime_transaksi BETWEEN ? "
                            "AND ? AND kode_reseller = ? AND NOT kode_produk = '-'";
    // If no count can be read, value_or(0) returns 0.
    return db_.query(sql, {dayStart, dayEnd, kodeReseller}).firstInteger("n").value_or(0);
}

std::vector<TransaksiTable::Booking> TransaksiTable::pageRiwayat(Riwayat kind, const std::string& kodeReseller,
                                                                 const std::string& dayStart,
                                                                 const std::string& dayEnd, std::int64_t offset,
                                                                 std::int64_t rows) {
    // LIMIT ?, ? takes the offset first and then the row count. Offset 20 with rows 10 returns the
    // 21st to 30th newest bookings.
    const char* sql = kind == Riwayat::Transfer
                          ? "SELECT kode_produk, tujuan, harga_beli FROM transaksi_ WHERE kode_transaksi = '1-out' "
                            "AND status = '1' AND kode_produk = '-' AND datetime_transaksi BETWEEN ? AND ? "
                            "AND kode_reseller = ? ORDER BY id DESC LIMIT ?, ?"
                          : "SELECT kode_produk, tujuan, harga_beli FROM transaksi_ WHERE status = '1' "
                            "AND datetime_transaksi BETWEEN ? AND ? AND kode_reseller = ? AND NOT kode_produk = '-' "
                            "ORDER BY id DESC LIMIT ?, ?";
    std::vector<Booking> out;
    // offset and rows are bound as integers after the three filter values, which fits the
    // placeholder order of both queries.
    for (const Row& r : db_.query(sql, {dayStart, dayEnd, kodeReseller, static_cast<long long>(offset),
                                        static_cast<long long>(rows)}))
        out.push_back({r.text("kode_produk"), r.text("tujuan"), r.text("harga_beli")});
    return out;
}

std::optional<TransaksiTable::Tujuan> TransaksiTable::terakhirKeTujuan(const std::string& tujuan,
                                                                       const std::string& kodeReseller,
                                                                       const std::string& dayStart,
                                                                       const std::string& dayEnd) {
    // This reads transaksi_, not the ledger. DATE_FORMAT renders the time as day-month-year with
    // 24-hour time, and that text is returned in waktu. NOT kode_produk = '-' leaves out
    // transfers.
    Result r = db_.query("SELECT keterangan, status, tujuan, DATE_FORMAT(datetime_transaksi, '%d-%m-%Y %H:%i:%s') AS "
                         "waktu, kode_produk, harga_beli, sn FROM transaksi_ WHERE tujuan = ? AND kode_reseller = ? "
                         "AND datetime_transaksi BETWEEN ? AND ? AND NOT kode_produk = '-' ORDER BY id DESC LIMIT 1",
                         {tujuan, kodeReseller, dayStart, dayEnd});
    if (r.empty()) return std::nullopt;
    const Row& row = r.front();
    // Tujuan is filled in member order, which differs from the column order of the SELECT.
    return Tujuan{row.text("keterangan"), row.integer("status"),     row.text("tujuan"), row.text("waktu"),
                  row.text("kode_produk"), row.text("harga_beli"), row.text("sn")};
}

} // namespace qovrel
