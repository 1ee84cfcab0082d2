/*
 * Manages the sender identities registered to a reseller: adding, removing (a "del" prefix) and
 * replacing them. KodeResellerDariHP gives an identity's owner, with "NC" meaning none. Each
 * request checks that owner, refuses to touch the requester's own identity, and replies on the
 * terminal. On success the updated list is sent through kirimDaftar and a reply fee is charged
 * through Biaya. Adding is capped by "LimitHp", which is checked under the reseller's row lock.
 */
#include "services/identities.h"

#include "foundation/config_values.h"
#include "foundation/db/value.h"
#include "foundation/gateways/hp_reseller_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/text.h"
#include "rules/deposit.h"
#include "rules/money.h"
#include "rules/reply.h"

#include <stdexcept>

namespace qovrel {

namespace {

// The threshold is in characters as counted by utf8Length, not in bytes.
constexpr std::size_t kListeSplit = 158;

std::uint8_t limitHp(Context& ctx) {
    const std::string v = ctx.util.ReadINI("opcode.ini", "Reseller", "LimitHp");
    if (!isWholeNumber(v)) throw std::invalid_argument("LimitHp bukan angka: " + v);
    const std::int64_t n = leadingNumber(v);
    // The range check makes the narrowing cast below lossless. limitOrNone turns either exception
    // into "no limit".
    if (n < 0 || n > 255) throw std::out_of_range("LimitHp di luar 0-255: " + v);
    return static_cast<std::uint8_t>(n);
}

// "NO/ID:" + the member's identity list; a list of 158 characters or more is sent again from
// its 8th entry (or 7th) in a further reply through `lanjutan`.
void kirimDaftar(Context& ctx, const std::string& member, const std::string& number, int lanjutan) {
    const std::string list = DaftarHPReseller(ctx, member);
    KirimBalasan(ctx, number, "NO/ID:" + list, ctx.rt.NomorTerminal);
    // The first reply already holds the whole list. For a long list, the second reply repeats it
    // from " 8." onward (or " 7."), sent on terminal `lanjutan`.
    if (utf8Length(list) < kListeSplit) return;
    std::size_t from = list.find(" 8.");
    if (from == std::string::npos) from = list.find(" 7.");
    if (from != std::string::npos) KirimBalasan(ctx, number, list.substr(from), lanjutan);
}

std::string tidakAda(const std::string& id) {
    return "HAPUS NO/ID (" + id + ") GAGAL, karena Sudah TIDAK ADA dalam daftar!!";
}

void hapus(Context& ctx, const std::string& member, const std::string& number, const std::string& id,
           const std::string& owner) {
    const int own = ctx.rt.NomorTerminal;
    // Another reseller's identity is not in the requester's list: nothing is removed.
    if (owner == "NC" || !equalsNoCase(owner, member)) {
        KirimBalasan(ctx, number, tidakAda(id), own);
        return;
    }
    if (isOwnIdentity(number, id)) {
        KirimBalasan(ctx, number, nomerSendiriDitolak(id), own);
        return;
    }
    // Zero affected rows means the identity was gone by the time of the delete, so the answer is
    // the same "not in the list" reply.
    if (HpResellerTable(ctx.db).deleteHpOf(id, member) == 0) {
        KirimBalasan(ctx, number, tidakAda(id), own);
        return;
    }
    KirimBalasan(ctx, number, "HAPUS NO/ID (" + id + ") BERHASIL!!", own);
    kirimDaftar(ctx, member, number, own);
    // Removal is charged under the same reply key as adding.
    Biaya(ctx, member, "BalasanTambahHP");
}

} // namespace

bool isOwnIdentity(const std::string& number, const std::string& hp) {
    // The first character of `hp` is dropped, so "0812..." matches a number holding "812...".
    return containsNoCase(number, hp.empty() ? hp : hp.substr(1));
}

std::string nomerSendiriDitolak(const std::string& hp) {
    return "Permintaan DETELE Number " + hp + " Ditolak, Nomer Sendiri tidak bisa di Execute";
}

namespace {

// "LimitHp" of opcode.ini; 0 (no limit) when it cannot be read, with one log line.
std::uint8_t limitOrNone(Context& ctx, const std::string& member) {
    try {
        return limitHp(ctx);
    } catch (const std::exception& e) {
        ctx.log("LimitHP " + member + " " + e.what());
        return 0;
    }
}

bool reached(Context& ctx, const std::string& member, std::uint8_t limit) {
    // A limit of 0 means no cap. Otherwise, for example, a limit of 3 is reached once the member
    // already has 3 identities.
    return limit != 0 && HpResellerTable(ctx.db).countOf(member) >= limit;
}

} // namespace

bool BatasHPTercapai(Context& ctx, const std::string& member) { return reached(ctx, member, limitOrNone(ctx, member)); }

void TambahHP(Context& ctx, const std::string& member, const std::string& number, const std::string& hp) {
    // For example, "DEL0812" becomes the removal of "0812". substr copes with texts shorter than 3
    // characters.
    const bool del = toLower(hp.substr(0, 3)) == "del";
    const std::string id = del ? hp.substr(3) : hp;
    const std::string owner = KodeResellerDariHP(ctx, id);
    if (del) {
        hapus(ctx, member, number, id, owner);
        return;
    }
    const int own = ctx.rt.NomorTerminal;
    // Any owner, the requester included, means the identity is already listed.
    if (owner != "NC") {
        KirimBalasan(ctx, number, "NO/ID (" + hp + ") Sudah ada dalam daftar!!", own);
        return;
    }
    // The limit is counted and the identity added under the member's row lock, so that two adds
    // at once cannot both pass the limit.
    const std::string h = toLower(hp);
    // The limit is read once, outside the transaction, so the refusal text shows the same value
    // that was checked.
    const std::uint8_t limit = limitOrNone(ctx, member);
    // runTransaction yields the lambda's result: false means the limit was reached and nothing was
    // inserted.
    const bool added = runTransaction(ctx, "TambahHP " + member + " " + h, [&] {
        ResellerTable(ctx.db).lock(member);
        if (reached(ctx, member, limit)) return false;
        HpResellerTable(ctx.db).insert(member, h, ctx.util.MakeChallenge(h, ctx.util.ChallengeKey()),
                                       std::to_string(own) + ", " + WaktuSekarang(ctx));
        return true;
    });
    if (!added) {
        KirimBalasan(ctx, number,
                     "Maaf Nomer HP= " + hp + " Sudah Tidak bisa di tambahkan dalam data, Max " + std::to_string(limit),
                     own);
        return;
    }
    // The name and code placeholders are filled with empty text.
    KirimBalasan(ctx, number,
                 fillTemplate(Balasan(ctx, "BalasanTambahHP"), {{"<hpresellerbaru>", hp},
                                                                {"<namareseller>", std::string()},
                                                                {"<kodereseller>", std::string()},
                                                                {"<datetime>", WaktuSekarang(ctx)}}),
                 own);
    // Here any continuation of the list goes out on terminal 0, while removal uses the own
    // terminal.
    kirimDaftar(ctx, member, number, 0);
    Biaya(ctx, member, "BalasanTambahHP");
}

void GantiHP(Context& ctx, const std::string& member, const std::string& number, const std::string& hpLama,
             const std::string& hpBaru) {
    const int own = ctx.rt.NomorTerminal;
    const std::string owner = KodeResellerDariHP(ctx, hpLama);
    // An identity owned by a different reseller is refused on terminal 0, unlike the replies
    // below.
    if (!equalsNoCase(owner, member)) {
        KirimBalasan(ctx, number,
                     "Maaf Permintaan Ganti " + hpLama + " to " + hpBaru + " Ditolak!, Nomer tidak dalam daftar", 0);
        return;
    }
    const std::string tidakAdaLama = "Maaf No/id " + hpLama + " Tidak Ada di dalam daftar Coba di Koreksi lg";
    if (owner == "NC") {
        KirimBalasan(ctx, number, tidakAdaLama, own);
        return;
    }
    if (isOwnIdentity(number, hpLama)) {
        KirimBalasan(ctx, number, nomerSendiriDitolak(hpLama), own);
        return;
    }
    if (KodeResellerDariHP(ctx, hpBaru) != "NC") {
        KirimBalasan(ctx, number, "Maaf No/id " + hpBaru + " Sudah Ada di dalam daftar", own);
        return;
    }
    const std::string challenge = ctx.util.MakeChallenge(toLower(hpBaru), ctx.util.ChallengeKey());
    // Zero replaced rows means the old identity disappeared after the ownership check, so the
    // reply is the same as for an unlisted one.
    if (HpResellerTable(ctx.db).replaceHpOf(hpLama, hpBaru, challenge, member) == 0) {
        KirimBalasan(ctx, number, tidakAdaLama, own);
        return;
    }
    KirimBalasan(ctx, number,
                 fillTemplate(Balasan(ctx, "JawabanGantiHP"), {{"<hpresellerbaru>", hpBaru},
                                                               {"<datetime>", WaktuSekarang(ctx)},
                                                               {"<namareseller>", std::string()},
                                                               {"<kodereseller>", std::string()}}),
                 own);
    Biaya(ctx, member, "BalasanGantiHP");
}

} // namespace qovrel
