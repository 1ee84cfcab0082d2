#pragma once

#include "foundation/db/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qovrel {

// SQL of the `job_quenue` table (jobs waiting for a terminal).
class JobQuenueTable {
public:
    explicit JobQuenueTable(Database& db) : db_(db) {}

    // A reply to a person: product "-", reseller and identity "ADMIN".
    void insertReply(const std::string& datetime, const std::string& tujuan, const std::string& pesan, int terminal);
    // True when at least one job waits for the terminal.
    bool hasJobFor(const std::string& terminal);
    // How many jobs (replies included) wait for the terminal.
    std::int64_t countFor(int terminal);

    // A product job: the command text for `terminal`, taken in on terminal `lineGate`.
    void insertProduct(const std::string& datetime, const std::string& kodeProduk, const std::string& tujuan,
                       const std::string& pesan, const std::string& kodeReseller, const std::string& hpReseller,
                       int lineGate, int terminal, const std::string& trxId);
    // Product codes of the reseller's queued jobs, oldest first.
    std::vector<std::string> kodeProdukOfReseller(const std::string& kodeReseller);
    // What the reseller's queued jobs will cost, in one statement however long the queue is: each
    // job at its product's `harga_jual` plus its nominal (the third "#" field of `trx_id`, 0 for a
    // fixed product). A job whose product is gone counts its nominal only.
    std::int64_t nilaiAntrian(const std::string& kodeReseller);
    // Removes a job; the number of rows removed.
    std::uint64_t remove(std::int64_t id);

    // True when a job for the product and destination waits.
    bool hasProductJob(const std::string& kodeProduk, const std::string& tujuan);

    // The oldest `limit` jobs waiting for the terminal (id, tujuan, kode_reseller, pesan), in id order.
    struct Waiting {
        std::int64_t id = 0;
        std::string tujuan, kodeReseller, pesan;
    };
    std::vector<Waiting> oldestFor(int terminal, int limit);

private:
    Database& db_;
};

} // namespace qovrel
