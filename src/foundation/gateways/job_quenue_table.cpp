/*
 * Maintains job_quenue, the rows terminals pick up. Replies and product jobs are inserted,
 * oldestFor hands a terminal its next batch in id order, and remove deletes one job by id. Other
 * queries test whether jobs exist for a terminal or for a product and destination. nilaiAntrian
 * totals what a reseller's queued jobs cost.
 */
#include "foundation/gateways/job_quenue_table.h"

namespace qovrel {

void JobQuenueTable::insertReply(const std::string& datetime, const std::string& tujuan, const std::string& pesan,
                                 int terminal) {
    // Replies fill kode_produk with "-" and both reseller columns with 'ADMIN'; line_gate and
    // trx_id are left to the table's defaults.
    db_.execute("INSERT INTO job_quenue (datetime, kode_produk, tujuan, pesan, kode_reseller, hp_reseller, terminal) "
                "VALUES (?, '-', ?, ?, 'ADMIN', 'ADMIN', ?)",
                {datetime, tujuan, pesan, terminal});
}

bool JobQuenueTable::hasJobFor(const std::string& terminal) {
    return !db_.query("SELECT terminal FROM job_quenue WHERE terminal = ? LIMIT 1", {terminal}).empty();
}

std::int64_t JobQuenueTable::countFor(int terminal) {
    return db_.query("SELECT COUNT(*) AS jumlah FROM job_quenue WHERE terminal = ?", {terminal})
        .firstInteger("jumlah")
        .value_or(0);
}

void JobQuenueTable::insertProduct(const std::string& datetime, const std::string& kodeProduk,
                                   const std::string& tujuan, const std::string& pesan,
                                   const std::string& kodeReseller, const std::string& hpReseller, int lineGate,
                                   int terminal, const std::string& trxId) {
    db_.execute("INSERT INTO job_quenue (datetime, kode_produk, tujuan, pesan, kode_reseller, hp_reseller, line_gate, "
                "terminal, trx_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {datetime, kodeProduk, tujuan, pesan, kodeReseller, hpReseller, lineGate, terminal, trxId});
}

std::vector<std::string> JobQuenueTable::kodeProdukOfReseller(const std::string& kodeReseller) {
    std::vector<std::string> codes;
    for (const Row& r : db_.query("SELECT kode_produk FROM job_quenue WHERE kode_reseller = ? ORDER BY id", {kodeReseller}))
        codes.push_back(r.text("kode_produk"));
    return codes;
}

std::int64_t JobQuenueTable::nilaiAntrian(const std::string& kodeReseller) {
    // kode_produk is produk's key, so the join finds at most one price per job.
    return db_
        .query("SELECT CAST(COALESCE(SUM(COALESCE(p.harga_jual, 0) + "
               "CASE WHEN j.trx_id REGEXP '^[^#]*#[^#]*#[0-9]{1,9}$' "
               "THEN CAST(SUBSTRING_INDEX(j.trx_id, '#', -1) AS SIGNED) ELSE 0 END), 0) AS SIGNED) AS nilai "
               "FROM job_quenue j LEFT JOIN produk p ON p.kode_produk = j.kode_produk WHERE j.kode_reseller = ?",
               {kodeReseller})
        .front()
        .integer("nilai");
}

std::uint64_t JobQuenueTable::remove(std::int64_t id) {
    return db_.execute("DELETE FROM job_quenue WHERE id = ?", {static_cast<long long>(id)});
}

bool JobQuenueTable::hasProductJob(const std::string& kodeProduk, const std::string& tujuan) {
    // The same test as JobQuenueCompanionTable::hasJob, but on job_quenue itself.
    return !db_.query("SELECT kode_produk FROM job_quenue WHERE kode_produk = ? AND tujuan = ? LIMIT 1",
                      {kodeProduk, tujuan})
                .empty();
}

std::vector<JobQuenueTable::Waiting> JobQuenueTable::oldestFor(int terminal, int limit) {
    std::vector<Waiting> jobs;
    // LIMIT is bound like any other value, so a limit of 5 returns at most the five lowest ids for
    // that terminal.
    for (const Row& row : db_.query("SELECT id, tujuan, kode_reseller, pesan FROM job_quenue WHERE terminal = ? "
                                    "ORDER BY id ASC LIMIT ?",
                                    {terminal, limit}))
        jobs.push_back(Waiting{row.integer("id"), row.text("tujuan"), row.text("kode_reseller"), row.text("pesan")});
    return jobs;
}

} // namespace qovrel
