#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <string>

namespace qovrel {

// Guards against a resent request being executed twice. Each check answers true (duplicate: stop)
// after queueing its own reply for the reseller's number. A database failure ends a check as a stop
// (one log line): a top-up that cannot be checked is not risked twice.

// A job for the product and destination is still queued (also in job_quenue_ while rt.setQueue is 1).
bool TrxTungguQueue(Context& ctx, const std::string& number, const std::string& kdProduk,
                    const std::string& noTujuan);

// Keyword form (`oText` words separated by spaces): the same text already came in today from this
// reseller, or a four-word request (no tag) repeats a success or waiting transaction of the last 12 hours.
bool AnalisaDouble(Context& ctx, const std::string& kdReseller, const std::string& noHPRS,
                   const std::string& kdProduk, const std::string& tujuan, const std::string& oText);

// Product form (`oText` parts separated by dots): as AnalisaDouble, the 12-hour test for three-part texts.
bool AnalisaDouble2(Context& ctx, const std::string& kdReseller, const std::string& noHPRS,
                    const std::string& kdProduk, const std::string& tujuan, const std::string& oText);

// A transaction for the destination (any product, any reseller) waits since less than 12 hours.
// `text` is the request with its PIN already masked.
bool CariStatusTRX2(Context& ctx, const std::string& text, const std::string& number, const std::string& tujuan);

// A success or waiting transaction of the same product and destination within the last minute.
bool CekTrx(Context& ctx, const std::string& kdReseller, const std::string& noHPRS, const std::string& kdProduk,
            const std::string& tujuan);

// The state of the reseller's latest transaction of the product for the destination (last 12 hours),
// as the duplicate reply shows it: "... Status: SUKSES SN:<...>.", "... Status: MENUNGGU",
// "Status: GAGAL " or "Belum Diketahui " (no transaction). `trxId` gets its transaction id.
void CariStatusTerakhir(Context& ctx, const std::string& kdReseller, const std::string& kdProduk,
                        const std::string& tujuan, std::string& trxId, std::string& statusText);

// A request that came in but left no transaction ("Belum Diketahui "): records it as waiting, and with
// rt.potongDepositDiAwal takes its price from the deposit in the same database transaction.
// Failures are logged and swallowed.
void CatatTrxBelumDiketahui(Context& ctx, const std::string& statusText, const std::string& kdReseller,
                            const std::string& noHPRS, const std::string& kdProduk, const std::string& tujuan,
                            const std::string& oText);

// The terminal that handled the reseller's last such request (outbox, then inbox, then this terminal).
int TerminalSebelumnya(Context& ctx, const std::string& kdReseller, const std::string& kdProduk,
                       const std::string& tujuan, const std::string& oText);

// `harga_beli` of the product at the terminal; "0" when none.
std::string HargaBeliTerminal(Context& ctx, const std::string& kdProduk, int terminal);

} // namespace qovrel
