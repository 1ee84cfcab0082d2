#pragma once

#include "foundation/db/value.h"
#include "support/test_db.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qovrel::test {

// Resellers for the money commands: the chain TOP > R1 > R2 > R3, R10 beside R1 under TOP (its
// code begins with R1's), and LAIN beside them, each with one identity "<code lower-case>@p2p".
// Today is 2026-12-13; this terminal is number 5.
class ResellerMoneyTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, kode_upline, kode_kelompok) "
            "VALUES ('TOP', 'Pusat', 1000000, '1111', 1, 'TOP', 'UMUM'), ('R1', 'Ani', 100000, '1234', 1, 'TOP', 'UMUM'), "
            "('R2', 'Budi', 20000, '2222', 1, 'R1', 'UMUM'), ('R3', 'Citra', 30000, '3333', 1, 'R2', 'UMUM'), "
            "('R10', 'Sepuluh', 100000, '1010', 1, 'TOP', 'UMUM'), ('LAIN', 'Lain', 40000, '4444', 1, 'TOP', 'UMUM');");
        sql("INSERT INTO hp_reseller (kode_reseller, hp) VALUES ('TOP', 'top@p2p'), ('R1', 'r1@p2p'), "
            "('R2', 'r2@p2p'), ('R3', 'r3@p2p'), ('R10', 'r10@p2p'), ('LAIN', 'lain@p2p');");
    }

    // Texts queued for an identity, oldest first.
    std::vector<std::string> replies(const std::string& tujuan) {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT pesan FROM job_quenue WHERE tujuan = ? AND kode_produk = '-' ORDER BY id",
                                     {tujuan}))
            out.push_back(r.text("pesan"));
        return out;
    }
    std::int64_t deposit(const std::string& kode) {
        return leadingNumber(scalar("SELECT deposit FROM reseller WHERE kode_reseller = '" + kode + "'"));
    }
    std::int64_t total(const std::string& query) { return leadingNumber(scalar(query)); }
    // The ledger rows of a kind, oldest first, as
    // "kode_reseller|tujuan|hp_reseller|deposit_awal|deposit_akhir|harga_beli|harga_dasar|terminal|status|keterangan".
    std::vector<std::string> ledger(const std::string& kodeTransaksi) {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT CONCAT_WS('|', kode_reseller, tujuan, hp_reseller, deposit_awal, "
                                     "deposit_akhir, harga_beli, harga_dasar, terminal, status, keterangan) AS x "
                                     "FROM transaksi WHERE kode_transaksi = ? AND kode_produk = '-' ORDER BY id",
                                     {kodeTransaksi}))
            out.push_back(r.text("x"));
        return out;
    }
};

} // namespace qovrel::test
