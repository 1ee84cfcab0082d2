#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qovrel {

// SQL of the ledger `transaksi` and its read-only reporting companion `transaksi_`.
class TransaksiTable {
public:
    explicit TransaksiTable(Database& db) : db_(db) {}

    struct Entry {
        std::string kodeTransaksi;
        std::string datetime; // both datetime_sms and datetime_transaksi
        std::string kodeProduk, tujuan, kodeReseller, hpReseller;
        std::int64_t depositAwal = 0, depositAkhir = 0, hargaBeli = 0, hargaDasar = 0;
        int terminal = 0, status = 0;
        std::string keterangan;
    };
    // Writes one ledger row; returns its id.
    std::int64_t insert(const Entry& e);

    // Sum of `harga_beli` of the reseller's waiting (status '2') rows; nullopt when the sum is empty.
    std::optional<std::string> sumMenunggu(const std::string& kodeReseller);
    // The same from the companion table `transaksi_`.
    std::optional<std::string> sumMenungguCompanion(const std::string& kodeReseller);

    // True when the terminal has a success or waiting row of the product between the two times.
    bool adaTransaksiHariIni(const std::string& dayStart, const std::string& dayEnd, const std::string& kodeProduk,
                             const std::string& terminal);
    // Among the terminals that have such rows, the one with the fewest (ties in the server's order).
    std::optional<std::string> terminalTersedikit(const std::string& dayStart, const std::string& dayEnd,
                                                  const std::string& kodeProduk,
                                                  const std::vector<std::string>& terminals);

    // The latest success or waiting row of a reseller's product for a destination, with its age at `now`.
    struct Terakhir {
        std::int64_t selisihJam = 0, selisihMenit = 0;
        std::string datetime;
        std::int64_t status = 0;
        std::string sn, keterangan;
        std::int64_t terminal = 0;
    };
    std::optional<Terakhir> terakhirBerhasil(const std::string& kodeReseller, const std::string& kodeProduk,
                                             const std::string& tujuan, const std::string& now);
    // The latest row of any status of a reseller's product for a destination, less than 12 hours before `now`;
    // `trxid` is the second "#"-field of kode_transaksi.
    struct Status {
        std::string trxid, datetime;
        std::int64_t terminal = 0, status = 0;
        std::string keterangan, sn;
    };
    std::optional<Status> statusTerakhir(const std::string& kodeReseller, const std::string& kodeProduk,
                                         const std::string& tujuan, const std::string& now);
    // `kode_produk` of the latest waiting row for a destination (any reseller, any product) less than
    // 12 hours before `now`.
    std::optional<std::string> menungguUntukTujuan(const std::string& tujuan, const std::string& now);

    // Today's spending of a reseller, from the companion table `transaksi_`, between two times (both
    // included); each is nullopt when no row matched (the sum is empty).
    // Successful product transactions (`kode_produk` other than '-').
    std::optional<std::string> sumProdukBerhasil(const std::string& kodeReseller, const std::string& dayStart,
                                                 const std::string& dayEnd);
    // Successful deposit transfers to other resellers ('1-out' rows without product).
    std::optional<std::string> sumTransferKeluar(const std::string& kodeReseller, const std::string& dayStart,
                                                 const std::string& dayEnd);
    // Successful bill payments made by the reseller (their note names it; kode_transaksi '1').
    std::optional<std::string> sumBayarTagihan(const std::string& kodeReseller, const std::string& dayStart,
                                               const std::string& dayEnd);
    // Number of the reseller's successful product transactions in the ledger between two times.
    std::int64_t jumlahProdukBerhasil(const std::string& kodeReseller, const std::string& dayStart,
                                      const std::string& dayEnd);

    // True when the target has a row of `amount` between the two times whose note says that `sender`
    // added it ("Penambahan Deposit oleh <sender> ..."; the code is followed by a blank).
    bool adaTambahDeposit(const std::string& target, std::int64_t amount, const std::string& dayStart,
                          const std::string& dayEnd, const std::string& sender);
    // (`kode_produk`, `harga_beli`) of the reseller's newest waiting (status '2') row between two times.
    std::optional<std::pair<std::string, std::string>> menungguTerakhir(const std::string& kodeReseller,
                                                                        const std::string& dayStart,
                                                                        const std::string& dayEnd);
    // A waiting bank payment: the first status '2' row of the reseller with this kode_transaksi between
    // two times.
    struct Menunggu {
        std::int64_t id = 0;
        std::string hargaBeli, depositAwal, depositAkhir;
    };
    std::optional<Menunggu> pembayaranMenunggu(const std::string& kodeReseller, const std::string& kodeTransaksi,
                                              const std::string& dayStart, const std::string& dayEnd);
    // The same, locking the row until the open transaction ends.
    std::optional<Menunggu> pembayaranMenungguForUpdate(const std::string& kodeReseller,
                                                       const std::string& kodeTransaksi,
                                                       const std::string& dayStart, const std::string& dayEnd);
    // Marks a row failed (status '0') with its balances and note; the number of rows changed.
    std::uint64_t batalkan(std::int64_t id, std::int64_t depositAwal, std::int64_t depositAkhir,
                           const std::string& keterangan);

    // A reseller's successful bookings of one day in `transaksi_` (both ends included): deposit
    // transfers ('1-out' rows without product) or product transactions.
    enum class Riwayat { Transfer, Produk };
    std::int64_t countRiwayat(Riwayat kind, const std::string& kodeReseller, const std::string& dayStart,
                              const std::string& dayEnd);
    struct Booking {
        std::string kodeProduk, tujuan, hargaBeli;
    };
    // `rows` bookings from the `offset`-th, newest first.
    std::vector<Booking> pageRiwayat(Riwayat kind, const std::string& kodeReseller, const std::string& dayStart,
                                     const std::string& dayEnd, std::int64_t offset, std::int64_t rows);
    // The reseller's latest product transaction (any status) to a destination between two times.
    struct Tujuan {
        std::string keterangan;
        std::int64_t status = 0;
        std::string tujuan, datetime, kodeProduk, hargaBeli, sn;
    };
    std::optional<Tujuan> terakhirKeTujuan(const std::string& tujuan, const std::string& kodeReseller,
                                           const std::string& dayStart, const std::string& dayEnd);

private:
    Database& db_;
};

} // namespace qovrel
