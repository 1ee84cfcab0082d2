/*
 * Queues product jobs under a running transaction number taken from the configuration row.
 * InsertQueue takes that number, puts it into the message and into trx_id, writes the job row and
 * counts it on the current request. SimpanLastTrxId only stores a value into that row.
 */
#include "rules/job_queue.h"

#include "foundation/gateways/configuration_table.h"
#include "foundation/gateways/job_quenue_table.h"
#include "foundation/text.h"

namespace qovrel {

std::int64_t InsertQueue(Context& ctx, const std::string& KdProduk, const std::string& Tujuan, const std::string& Pesan,
                         const std::string& KdReseller, const std::string& HP, int Terminal, std::int64_t Denom) {
    // Taken and stored in one statement: other terminals number their jobs from the same row.
    const std::int64_t number = ConfigurationTable(ctx.db).nextTrxId();
    const std::string id = std::to_string(number);
    // Every "<trxid>" occurrence in the message is replaced by the taken number.
    const std::string pesan = replaceAll(Pesan, "<trxid>", id);
    // For example, number 1501 on terminal NomorTerminal 3 with Denom 10000 gives "1501#3#10000".
    const std::string trxId = id + "#" + std::to_string(ctx.rt.NomorTerminal) + "#" + std::to_string(Denom);
    JobQuenueTable(ctx.db).insertProduct(ctx.now(), KdProduk, Tujuan, pesan, KdReseller, HP, ctx.rt.NomorTerminal,
                                         Terminal, trxId);
    // Counts the jobs queued while handling the current request.
    ++ctx.rt.request.jobsQueued;
    return number;
}

void SimpanLastTrxId(Context& ctx, const std::string& Nilai) { ConfigurationTable(ctx.db).setLastTrxId(Nilai); }

} // namespace qovrel
