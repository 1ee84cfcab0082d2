/*
 * Two reseller commands, each run inside withLog: a master changing another reseller's status, and
 * a reseller reading its own identities, level and balance. Both first find the requester's code
 * from the sending identity and answer on the program's own terminal. Database failures reach the
 * caller; any other failure ends the command with one line on the terminal's log.
 */
#include "services/reseller_status.h"

#include "foundation/config_values.h"
#include "foundation/db/database_error.h"
#include "foundation/gateways/hp_reseller_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/text.h"
#include "rules/reply.h"

namespace qovrel {

namespace {

constexpr std::size_t kReplyLength = 160;
// The status a requester must hold before it may change another reseller's status.
constexpr std::int64_t kMaster = 2;

// Runs `body`; a failure that is not the database's ends it with one log line. A database
// failure goes on to the request's boundary.
template <class Body>
void withLog(Context& ctx, const std::string& logName, const std::string& prefix, Body body) {
    try {
        body();
    } catch (const DatabaseError&) {
        throw;
    } catch (const std::exception& e) {
        ctx.logTo(logName, prefix + e.what());
    }
}

} // namespace

void UbahStatusReseller(Context& ctx, const std::string& number, const std::string& kode, std::uint8_t status) {
    withLog(ctx, "Terminal #" + std::to_string(ctx.rt.NomorTerminal), "SetRs ", [&] {
        const std::string me = KodeResellerDariHP(ctx, number);
        ResellerTable table(ctx.db);
        const int own = ctx.rt.NomorTerminal;
        if (table.status(me) != kMaster) {
            KirimBalasan(ctx, number, "Yth " + me + " Status Anda Bukan Master " + WaktuSekarang(ctx), own);
            return;
        }
        // The status is written before its value is checked, so 0 and 1 are written and answered,
        // while any other value is only written.
        table.setStatus(kode, status);
        if (status != 0 && status != 1) return;
        const bool aktif = status == 1;
        KirimBalasan(ctx, number, kode + (aktif ? " Sudah Diaktifkan " : " Sudah Di Nonaktifkan ") + WaktuSekarang(ctx),
                     own);
        // The switched reseller is told through the 'ResellerAktif' or 'ResellerInaktif' template,
        // addressed by its code with terminal 0.
        KirimBalasan(ctx, kode,
                     replaceAll(Balasan(ctx, aktif ? "ResellerAktif" : "ResellerInaktif"), "<datetime>",
                                WaktuSekarang(ctx)),
                     0);
    });
}

void TampilInfoReseller(Context& ctx, const std::string& kode, const std::string& number, int terminal) {
    withLog(ctx, "Terminal #" + std::to_string(terminal), "InfoReseller ", [&] {
        const std::string me = KodeResellerDariHP(ctx, number);
        std::string list;
        // Each identity is appended as ", id", so two identities give ", 0811, 0812"; the reply
        // text drops the first comma and trims the space.
        for (const std::string& hp : HpResellerTable(ctx.db).hpOf(kode)) list += ", " + hp;
        const int own = ctx.rt.NomorTerminal;
        // A code with no identity is reported as not found before the permission test, whoever
        // asks.
        if (list.empty()) {
            KirimBalasan(ctx, number,
                         "Info Reseller " + kode + " Tidak ditemukan, Coba ulangi lagi dengan kode reseller yang benar " +
                             WaktuSekarang(ctx),
                         own);
            return;
        }
        // Codes compare as the database compares them: the reader upper-cases every request.
        if (!equalsNoCase(trim(kode), trim(me))) {
            KirimBalasan(ctx, number,
                         "Maaf Request Info Reseller " + kode + " Tidak di ijinkan silahkan hubungi CS kami " +
                             WaktuSekarang(ctx),
                         own);
            return;
        }
        const auto row = ResellerTable(ctx.db).levelDanDeposit(kode);
        const std::int64_t level = row ? row->first : 0;
        // Without a reseller row, level and balance are both 0; the deposit is read by its leading
        // number.
        const std::int64_t deposit = row ? leadingNumber(row->second) : 0;
        const std::string text = "ID:[" + kode + "] " + trim(list.substr(1)) + " \r\nLevel:" + std::to_string(level) +
                                 " \r\nSaldo Rp." + formatAmount(deposit);
        // The text is cut at a UTF-8 boundary within 160 characters; whatever remains, however
        // long, goes out as one second reply.
        const std::size_t cut = utf8Prefix(text, kReplyLength);
        KirimBalasan(ctx, number, text.substr(0, cut), own);
        if (cut < text.size()) KirimBalasan(ctx, number, text.substr(cut), own);
    });
}

} // namespace qovrel
