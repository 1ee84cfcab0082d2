/*
 * Reads and writes `reseller` rows by kode_reseller: single columns, pairs of columns, the whole
 * record, deposit, PIN and status, and the upline tree through kode_upline. Each single-row lookup
 * ends in LIMIT 1, so nullopt means no row. depositForUpdate and lock hold row locks until the
 * caller's open transaction ends, so a deposit read and a setDeposit inside that transaction meet
 * no other writer in between.
 */
#include "foundation/gateways/reseller_table.h"

namespace qovrel {

std::optional<std::int64_t> ResellerTable::status(const std::string& kodeReseller) {
    return db_.query("SELECT status FROM reseller WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .firstInteger("status");
}

std::optional<std::string> ResellerTable::nama(const std::string& kodeReseller) {
    return db_.query("SELECT nama_reseller FROM reseller WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .optionalText("nama_reseller");
}

std::optional<std::string> ResellerTable::pin(const std::string& kodeReseller) {
    return db_.query("SELECT pin FROM reseller WHERE kode_reseller = ? LIMIT 1", {kodeReseller}).optionalText("pin");
}

std::uint64_t ResellerTable::updatePin(const std::string& kodeReseller, const std::string& pin) {
    return db_.execute("UPDATE reseller SET pin = ? WHERE kode_reseller = ?", {pin, kodeReseller});
}

std::optional<std::string> ResellerTable::alamat(const std::string& kodeReseller) {
    return db_.query("SELECT alamat FROM reseller WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .optionalText("alamat");
}

std::optional<std::string> ResellerTable::kodeKelompok(const std::string& kodeReseller) {
    return db_.query("SELECT kode_kelompok FROM reseller WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .optionalText("kode_kelompok");
}

std::optional<std::pair<std::string, std::int64_t>> ResellerTable::alamatDanLevel(const std::string& kodeReseller) {
    Result r = db_.query("SELECT alamat, level FROM reseller WHERE kode_reseller = ? LIMIT 1", {kodeReseller});
    if (r.empty()) return std::nullopt;
    return std::make_pair(r.front().text("alamat"), r.front().integer("level"));
}

std::optional<std::pair<std::string, std::int64_t>> ResellerTable::produkKelompok(const std::string& kodeReseller,
                                                                                  const std::string& kodeProduk) {
    // The WHERE on k.kode_produk drops rows where the left join found no group row, so nullopt
    // covers both a missing reseller and a group without the product. The status returned is the
    // group row's, not the reseller's.
    Result r = db_.query("SELECT k.kode_produk AS kode_produk, k.status AS status, r.alamat AS alamat "
                         "FROM reseller r LEFT JOIN kelompok k ON (k.kode_kelompok = r.kode_kelompok) "
                         "WHERE k.kode_produk = ? AND r.kode_reseller = ? LIMIT 1",
                         {kodeProduk, kodeReseller});
    if (r.empty()) return std::nullopt;
    return std::make_pair(r.front().text("kode_produk"), r.front().integer("status"));
}

std::optional<std::string> ResellerTable::deposit(const std::string& kodeReseller) {
    return db_.query("SELECT deposit FROM reseller WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .optionalText("deposit");
}

std::optional<std::string> ResellerTable::depositForUpdate(const std::string& kodeReseller) {
    return db_.query("SELECT deposit FROM reseller WHERE kode_reseller = ? LIMIT 1 FOR UPDATE", {kodeReseller})
        .optionalText("deposit");
}

// The text overload stores the string as given; the integer overload below binds it as long long.
std::uint64_t ResellerTable::setDeposit(const std::string& kodeReseller, const std::string& deposit) {
    return db_.execute("UPDATE reseller SET deposit = ? WHERE kode_reseller = ?", {deposit, kodeReseller});
}

std::uint64_t ResellerTable::setDeposit(const std::string& kodeReseller, std::int64_t deposit) {
    return db_.execute("UPDATE reseller SET deposit = ? WHERE kode_reseller = ?",
                       {static_cast<long long>(deposit), kodeReseller});
}

std::optional<Row> ResellerTable::record(const std::string& kodeReseller) {
    // The returned Row holds only these columns.
    Result r = db_.query("SELECT kode_reseller, nama_reseller, deposit, alamat, pin, status, manual, terminal, "
                         "kode_upline, level, kode_kelompok FROM reseller WHERE kode_reseller = ? LIMIT 1",
                         {kodeReseller});
    if (r.empty()) return std::nullopt;
    return r.front();
}

std::optional<std::string> ResellerTable::upline(const std::string& kodeReseller) {
    return db_.query("SELECT kode_upline FROM reseller WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .optionalText("kode_upline");
}

// Returns nullopt when the table is empty; the highest id is the row inserted last.
std::optional<std::int64_t> ResellerTable::newestId() {
    return db_.query("SELECT id FROM reseller ORDER BY id DESC LIMIT 1").firstInteger("id");
}

std::int64_t ResellerTable::countDownlines(const std::string& kodeUpline) {
    // COUNT(*) always returns one row, so an upline with no downlines gives 0 and value_or(0) only
    // covers a missing result.
    return db_.query("SELECT COUNT(*) AS n FROM reseller WHERE kode_upline = ?", {kodeUpline}).firstInteger("n").value_or(0);
}

std::optional<std::string> ResellerTable::newestDownline(const std::string& kodeUpline) {
    // ORDER BY id DESC gives the downline inserted last.
    return db_.query("SELECT kode_reseller FROM reseller WHERE kode_upline = ? ORDER BY id DESC LIMIT 1", {kodeUpline})
        .optionalText("kode_reseller");
}

void ResellerTable::insert(const NewReseller& r) {
    // A new reseller starts with deposit 0 and with status, manual and terminal set to 1; only the
    // other fields come from NewReseller.
    db_.execute("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, alamat, pin, status, manual, terminal, "
                "kode_upline, level, kode_kelompok) VALUES (?, ?, 0, ?, ?, 1, 1, 1, ?, ?, ?)",
                {r.kode, r.nama, r.alamat, r.pin, r.upline, static_cast<long long>(r.level), r.kelompok});
}

bool ResellerTable::lock(const std::string& kodeReseller) {
    // Returns whether the row exists. When it does, the row stays locked until the open
    // transaction ends.
    return !db_.query("SELECT id FROM reseller WHERE kode_reseller = ? LIMIT 1 FOR UPDATE", {kodeReseller}).empty();
}

std::uint64_t ResellerTable::setStatus(const std::string& kodeReseller, std::int64_t status) {
    return db_.execute("UPDATE reseller SET status = ? WHERE kode_reseller = ?",
                       {static_cast<long long>(status), kodeReseller});
}

std::optional<std::pair<std::int64_t, std::string>> ResellerTable::levelDanDeposit(const std::string& kodeReseller) {
    // Both columns come from the same row in a single read.
    Result r = db_.query("SELECT level, deposit FROM reseller WHERE kode_reseller = ? LIMIT 1", {kodeReseller});
    if (r.empty()) return std::nullopt;
    return std::make_pair(r.front().integer("level"), r.front().text("deposit"));
}

} // namespace qovrel
