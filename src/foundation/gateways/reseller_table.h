#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace qovrel {

// SQL of the `reseller` table.
class ResellerTable {
public:
    explicit ResellerTable(Database& db) : db_(db) {}

    // `status` of the reseller's row (leading number), nullopt when there is no row.
    std::optional<std::int64_t> status(const std::string& kodeReseller);
    // `nama_reseller`, nullopt when there is no row.
    std::optional<std::string> nama(const std::string& kodeReseller);
    // `pin` (empty for NULL), nullopt when there is no row.
    std::optional<std::string> pin(const std::string& kodeReseller);
    // Sets the PIN; the number of rows changed.
    std::uint64_t updatePin(const std::string& kodeReseller, const std::string& pin);

    // `alamat` (the reseller's area text), nullopt when there is no row.
    std::optional<std::string> alamat(const std::string& kodeReseller);
    // `kode_kelompok` (the price group), nullopt when there is no row.
    std::optional<std::string> kodeKelompok(const std::string& kodeReseller);
    // (`alamat`, `level`), nullopt when there is no row.
    std::optional<std::pair<std::string, std::int64_t>> alamatDanLevel(const std::string& kodeReseller);
    // (`kode_produk`, `status`) of the product's row in the reseller's group; nullopt when the group has none.
    std::optional<std::pair<std::string, std::int64_t>> produkKelompok(const std::string& kodeReseller,
                                                                       const std::string& kodeProduk);

    // The deposit as stored (empty for NULL), nullopt when there is no row.
    std::optional<std::string> deposit(const std::string& kodeReseller);
    // The same, locking the row until the open transaction ends (SELECT ... FOR UPDATE).
    std::optional<std::string> depositForUpdate(const std::string& kodeReseller);
    // Writes the deposit; the number of rows changed.
    std::uint64_t setDeposit(const std::string& kodeReseller, const std::string& deposit);
    std::uint64_t setDeposit(const std::string& kodeReseller, std::int64_t deposit);
    // The row's kode_reseller, nama_reseller, deposit, alamat, pin, status, manual, terminal,
    // kode_upline, level and kode_kelompok, in that order; nullopt when there is no row.
    std::optional<Row> record(const std::string& kodeReseller);
    // `kode_upline` (the reseller above this one; the top of a chain names itself or nobody),
    // nullopt when there is no row.
    std::optional<std::string> upline(const std::string& kodeReseller);

    // Registration.
    // `id` of the newest row, nullopt when the table is empty.
    std::optional<std::int64_t> newestId();
    // Number of rows whose upline is the reseller.
    std::int64_t countDownlines(const std::string& kodeUpline);
    // `kode_reseller` of the upline's newest downline, nullopt when it has none.
    std::optional<std::string> newestDownline(const std::string& kodeUpline);
    struct NewReseller {
        std::string kode, nama, alamat, pin, upline;
        std::int64_t level = 1;
        std::string kelompok;
    };
    // Writes a new reseller with deposit 0, status 1, manual 1 and terminal 1. A code already
    // taken fails on the unique key (DatabaseError).
    void insert(const NewReseller& r);
    // Locks the reseller's row until the open transaction ends; false when there is no row.
    bool lock(const std::string& kodeReseller);

    // Sets `status`; the number of rows changed.
    std::uint64_t setStatus(const std::string& kodeReseller, std::int64_t status);
    // (`level`, `deposit` as stored), nullopt when there is no row.
    std::optional<std::pair<std::int64_t, std::string>> levelDanDeposit(const std::string& kodeReseller);

private:
    Database& db_;
};

} // namespace qovrel
