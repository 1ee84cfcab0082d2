/*
 * Registers resellers from a message, either for the number that sends it or by an upline on
 * behalf of a new number. Both paths split a configured format on '.' and the message on '#', and
 * match format markers to message fields. They then run inside inRegistration, which repeats the
 * transaction when the chosen code was taken concurrently. Inside, a code whose owner already has
 * an identity is replaced: by a downline code of that owner on self-registration, or by
 * KodeDownlineBaru of the upline on the admin path. Replies, inbox rows, charges and the optional
 * rebate and deposit steps follow only after the registration has committed.
 */
#include "services/registration.h"

#include "foundation/config_values.h"
#include "foundation/db/value.h"
#include "foundation/gateways/harga_agen_table.h"
#include "foundation/gateways/hp_reseller_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/text.h"
#include "rules/deposit.h"
#include "rules/inbox.h"
#include "rules/money.h"
#include "rules/pin.h"
#include "rules/reply.h"

#include <set>
#include <stdexcept>
#include <vector>

namespace qovrel {

namespace {

// PIN stored when the message gives none.
constexpr const char* kPinAwal = "7391";
// Number of commits inRegistration tries before a duplicate-key error is passed on.
constexpr int kRegistrationAttempts = 5;
// The native error code that inRegistration treats as a refused unique key.
constexpr int kDuplicateKey = 1062;

// The field of the message that format word `n` names (word 0 is the keyword).
const std::string& field(const std::vector<std::string>& msg, std::size_t n) {
    // Format word n maps to message field n-1; a message with fewer fields throws out_of_range,
    // which the admin path answers with its format example.
    if (n == 0 || n > msg.size()) throw std::out_of_range("Format kurang field " + std::to_string(n));
    return msg[n - 1];
}

// Codes that a competing registration took while this one ran.
using Taken = std::set<std::string>;

// The next code of the "100" series that was not found taken.
std::string kodeBaruBebas(Context& ctx, const Taken& taken) {
    // Example: newest id 57 gives "10058"; if a competing registration took that code, "10059" is
    // tried.
    std::int64_t n = ResellerTable(ctx.db).newestId().value_or(0) + 1;
    while (taken.count("100" + std::to_string(n))) ++n;
    return "100" + std::to_string(n);
}

// Runs `body` in one transaction (runTransaction: again on deadlock, lock-wait timeout and
// certification failure), and again when the code it tried was taken in between (the unique key
// refused it): the taken code is remembered and the body takes the next. `body` sets the code
// it is about to write; it must not queue replies (they follow the commit).
template <class Body>
auto inRegistration(Context& ctx, const std::string& what, Body body) {
    Taken taken;
    for (int attempt = 1;; ++attempt) {
        std::string code;
        // Default-constructed before each try, so the body's result type must allow that.
        decltype(body(taken, code)) outcome;
        try {
            runTransaction(ctx, what, [&] {
                // Cleared on every run, so a duplicate-key error raised before the body named a
                // code is passed on instead of retried.
                code.clear();
                outcome = body(taken, code);
                return true;
            });
            return outcome;
        } catch (const DatabaseError& e) {
            // Any other error, an error with no attempted code, or the fifth failed attempt is
            // passed on.
            if (e.nativeCode() != kDuplicateKey || code.empty() || attempt >= kRegistrationAttempts) throw;
            taken.insert(code);
        }
    }
}

std::string opr(Context& ctx) { return std::to_string(ctx.rt.NomorTerminal) + ", " + WaktuSekarang(ctx); }

bool hasIdentity(Context& ctx, const std::string& code) { return HpResellerTable(ctx.db).firstHp(code).has_value(); }

void replyOwn(Context& ctx, const std::string& to, const std::string& text) {
    KirimBalasan(ctx, to, text, ctx.rt.NomorTerminal);
}

std::string sudahTerdaftar(Context& ctx, const std::string& identity) {
    return "Nomer HP: " + identity + " Sudah Terdaftar Sebelumnya " + WaktuSekarang(ctx);
}

} // namespace

std::string KodeBaru(Context& ctx) { return kodeBaruBebas(ctx, {}); }

std::int64_t JumlahDownline(Context& ctx, const std::string& code) {
    return ResellerTable(ctx.db).countDownlines(code);
}

std::string GetDataReseller(Context& ctx, const std::string& code) {
    const std::optional<Row> row = ResellerTable(ctx.db).record(code);
    // A missing reseller yields a row of column labels; its 11 ';' fields keep positions 9 and 10
    // readable by the callers.
    if (!row) return "Kode_reseller0;Nama_reseller1;Deposit2;Alamat3;Pin4;Status5;Manual6;Terminal7;Kode_upline8;Level9;"
                     "Kode_kelompok10";
    std::string out;
    for (std::size_t i = 0; i < row->size(); ++i) out += (i ? ";" : "") + row->text(i);
    return out;
}

std::string KodeDownlineBaru(Context& ctx, const std::string& upline) {
    const std::string c = ResellerTable(ctx.db).newestDownline(upline).value_or(std::string());
    std::string d, p;
    // Digits go to d and every other character to p, wherever they stand: "AB07" gives candidate
    // "AB08", and "A1B2" gives "AB013".
    for (char ch : c) (ch >= '0' && ch <= '9' ? d : p) += ch;
    // With no downline yet, or a code of digits only, p is empty and a new "100" series code is
    // used.
    const std::string candidate = p.empty() ? KodeBaru(ctx) : p + "0" + std::to_string(leadingNumber(d) + 1);
    return hasIdentity(ctx, candidate) ? KodeBaru(ctx) : candidate;
}

std::string JadikanDownline(Context& ctx, std::string& code, std::int64_t& level, std::string& group,
                            std::string& upline, const std::string& address) {
    const std::vector<std::string> row = split(GetDataReseller(ctx, code), ";");
    // The new reseller inherits the existing owner's level and group and takes that owner as
    // upline.
    level = leadingNumber(row.at(9));
    group = row.at(10);
    upline = row.at(0);
    // The number is the downline count plus the first find's number plus 1: with 2 downlines and a
    // find of "10" it is 13, so a prefix find of "R" makes the code "R13".
    const std::int64_t n =
        JumlahDownline(ctx, code) + leadingNumber(ctx.util.RegexFind("[1-9]0*", code)) + 1;
    const std::string prefix = ctx.util.RegexFind("[a-zA-Z]0*", code);
    code = prefix + std::to_string(n);
    // When that code also has an identity, a hyphen goes between prefix and number.
    if (hasIdentity(ctx, code)) code = prefix + "-" + std::to_string(n);
    // The new code gets a rebate row of 100 under its upline, in the upline's group.
    HargaAgenTable(ctx.db).insert(group, code, upline, 100);
    return "Anda mendapatkan Downline Baru otomatis, Setting Rebat(100) Baru Untuk (" + code + ", Alamat: " + address +
           ") BERHASIL " + WaktuSekarang(ctx);
}

void SimpanReseller(Context& ctx, const std::string& code, const std::string& name, const std::string& address,
                    const std::string& pin, const std::string& upline, std::int64_t level, const std::string& group) {
    ResellerTable(ctx.db).insert({code, name, address, pin, upline, level, group});
}

void SimpanHP(Context& ctx, const std::string& code, const std::string& identity, const std::string& challenge,
              const std::string& opr) {
    HpResellerTable(ctx.db).insert(code, identity, challenge, opr);
}

void RegistrasiReseller(Context& ctx, const std::string& number, const std::string& text) {
    if (text.empty()) return;
    const std::vector<std::string> fmt = split(Balasan(ctx, "RegistrasiReseller"), ".");
    const std::vector<std::string> msg = split(text, "#");
    std::string fieldCode, name, address, pin;
    // Example: format "DAFTAR.<kodereseller>.<namareseller>" and message "DAFTAR X1#Budi": the
    // first field "DAFTAR X1" gives the code and the second, "Budi", the name.
    for (std::size_t n = 1; n < fmt.size(); ++n) {
        if (fmt[n].find("<kodereseller>") != std::string::npos) fieldCode = field(msg, n);
        if (fmt[n].find("<namareseller>") != std::string::npos) name = field(msg, n);
        if (fmt[n].find("<alamat>") != std::string::npos) address = field(msg, n);
        if (fmt[n].find("<pin>") != std::string::npos) pin = field(msg, n);
    }
    // The keyword's removal is exact: typed in another letter case it stays part of the value.
    if (!fmt[0].empty()) {
        // Removing the keyword and then trimming turns "DAFTAR X1" into "X1".
        fieldCode = replaceAll(fieldCode, fmt[0], "");
        name = replaceAll(name, fmt[0], "");
    }
    fieldCode = trim(fieldCode);
    name = trim(name);
    if (pin.empty()) pin = kPinAwal;
    if (address.empty()) address = "Tanpa Alamat";
    // Lower-cased, with "+62" replaced: "+62812" becomes "0812".
    const std::string identity = trim(replaceAll(toLower(number), "+62", "0"));

    struct Outcome {
        bool registered = false;
        std::string code, name, uplineNotice, upline;
    };
    const Outcome done = inRegistration(ctx, "Registrasi " + identity, [&](const Taken& taken, std::string& attempted) {
        Outcome o;
        // The already-registered check runs inside the transaction, so a repeated run sees a
        // registration that committed meanwhile.
        if (KodeResellerDariHP(ctx, number) != "NC") return o;
        std::string code = fieldCode.empty() ? KodeBaru(ctx) : fieldCode;
        if (taken.count(code)) code = kodeBaruBebas(ctx, taken);
        // An empty name takes the code as it stands here, before a clash may replace it.
        o.name = name.empty() ? code : name;
        std::int64_t level = 0;
        std::string group;
        // Without a clash, level stays 0 and group and upline stay empty, so the reseller is
        // stored at level 1 with no upline.
        if (hasIdentity(ctx, code)) {
            o.uplineNotice = JadikanDownline(ctx, code, level, group, o.upline, address);
            if (taken.count(code)) code = kodeBaruBebas(ctx, taken);
        }
        // Set right before the inserts, so a duplicate-key error from them is charged to this
        // code.
        attempted = code;
        SimpanReseller(ctx, code, o.name, address, pin, o.upline, level + 1, group);
        SimpanHP(ctx, trim(code), identity, ctx.util.MakeChallenge(identity, ctx.util.ChallengeKey()), opr(ctx));
        o.registered = true;
        o.code = code;
        return o;
    });

    // Not registered here means KodeResellerDariHP found a code for the number.
    if (!done.registered) {
        replyOwn(ctx, number, sudahTerdaftar(ctx, number));
        return;
    }
    if (!done.uplineNotice.empty()) KirimBalasan(ctx, done.upline, done.uplineNotice, 0);
    const std::string reply = fillTemplate(Balasan(ctx, "BalasanDaftar"), {{"<reseller>", done.code + " " + done.name},
                                                                           {"<kodereseller>", done.code},
                                                                           {"<namareseller>", done.name},
                                                                           {"<alamat>", address},
                                                                           {"<pin>", pin},
                                                                           {"<datetime>", WaktuSekarang(ctx)}});
    // The welcome goes to the normalised identity, while the refusal above goes to the number as
    // received.
    replyOwn(ctx, identity, reply);
}

namespace {

// The "Format Salah Ex:" example: the format with its markers turned into the words a reseller types.
std::string contohFormat(const std::string& format) {
    // Example: "DAFTAR.<koderesellerbaru>.<namaresellerbaru>" becomes
    // "DAFTAR#KodeReseller#NamaReseller".
    std::string t = replaceAll(format, ">", "");
    t = replaceAll(t, "<", "");
    t = replaceAll(t, ".", "#");
    t = replaceAll(t, "koderesellerbaru", "KodeReseller");
    t = replaceAll(t, "namaresellerbaru", "NamaReseller");
    return replaceAll(t, "hpresellerbaru", "HPReseller");
}

struct AdminFields {
    std::string code, name, address, pin, identity, deposit, rebate, uplinePin;
};

AdminFields readAdminFields(const std::vector<std::string>& fmt, const std::vector<std::string>& msg) {
    AdminFields f;
    // "<pin>" does not match inside "<pinbaru>", since the closing bracket must follow "pin"; a
    // word holding several markers fills each of them from the same field.
    const std::pair<const char*, std::string AdminFields::*> names[] = {
        {"<koderesellerbaru>", &AdminFields::code}, {"<namaresellerbaru>", &AdminFields::name},
        {"<alamat>", &AdminFields::address},        {"<pinbaru>", &AdminFields::pin},
        {"<hpresellerbaru>", &AdminFields::identity}, {"<deposit>", &AdminFields::deposit},
        {"<selisih>", &AdminFields::rebate},        {"<pin>", &AdminFields::uplinePin},
    };
    for (std::size_t n = 1; n < fmt.size(); ++n)
        for (const auto& [marker, member] : names)
            if (fmt[n].find(marker) != std::string::npos) f.*member = field(msg, n);
    return f;
}

} // namespace

void RegistrasiResellerAdmin(Context& ctx, const std::string& member, const std::string& number,
                             const std::string& text, int /*terminal*/, const RegistrasiAdminSteps& steps) {
    if (text.empty()) return;
    const std::string format = Balasan(ctx, "RegistrasiResellerAdmin");
    const std::vector<std::string> fmt = split(format, ".");
    std::string newCode;
    try {
        const std::string upTemplate = Balasan(ctx, "JawabanDaftarMLM");
        const std::string newTemplate = Balasan(ctx, "JawabanYangDiDaftarMLM");
        AdminFields f = readAdminFields(fmt, split(text, "#"));
        newCode = replaceAll(f.code, " ", "");
        // Blanks are removed from the code and the identity before the keyword is taken out.
        f.identity = replaceAll(replaceAll(f.identity, " ", ""), "+62", "0");
        if (!fmt[0].empty()) {
            newCode = replaceAll(newCode, fmt[0], "");
            f.identity = replaceAll(f.identity, fmt[0], "");
        }
        newCode = trim(newCode);
        f.identity = trim(f.identity);
        if (f.pin.empty()) f.pin = kPinAwal;
        // An empty code gets a new one before the transaction; inside, a clash or a taken code
        // replaces it.
        if (newCode.empty()) newCode = KodeBaru(ctx);

        // The upline's PIN is checked only after the fields are read, so a malformed message gets
        // the format example even without a valid PIN.
        if (!PinReseller(ctx, member, number, f.uplinePin)) return;
        const std::string identity = trim(toLower(f.identity));

        struct Outcome {
            bool registered = false;
            std::string code;
        };
        const Outcome done =
            inRegistration(ctx, "Registrasi " + member + " " + identity, [&](const Taken& taken, std::string& attempted) {
            Outcome o;
            // The check uses the identity before lower-casing, while the stored identity is
            // lower-cased.
            if (KodeResellerDariHP(ctx, f.identity) != "NC") return o;
            std::string code = newCode;
            if (hasIdentity(ctx, code)) code = KodeDownlineBaru(ctx, member);
            if (taken.count(code)) code = kodeBaruBebas(ctx, taken);
            const std::vector<std::string> up = split(GetDataReseller(ctx, member), ";");
            attempted = code = trim(code);
            // The new reseller sits one level below the upline and in its group, read from
            // positions 9 and 10 of the upline's data.
            SimpanReseller(ctx, code, f.name, f.address, trim(f.pin), member, leadingNumber(up.at(9)) + 1, up.at(10));
            SimpanHP(ctx, code, identity, ctx.util.MakeChallenge(identity, ctx.util.ChallengeKey()), opr(ctx));
            o.registered = true;
            o.code = code;
            return o;
        });
        if (!done.registered) {
            replyOwn(ctx, number, sudahTerdaftar(ctx, f.identity));
            return;
        }
        newCode = done.code;

        const std::vector<std::pair<std::string_view, std::string>> values = {
            {"<kodereseller>", newCode}, {"<namaresellerbaru>", f.name}, {"<reseller>", f.name},
            {"<hpresellerbaru>", identity}, {"<pin>", f.pin}, {"<datetime>", WaktuSekarang(ctx)}};
        replyOwn(ctx, number, fillTemplate(upTemplate, values));
        // The new reseller's message also gets the upline's number in place of "<hpupline>".
        KirimBalasan(ctx, identity, replaceAll(fillTemplate(newTemplate, values), "<hpupline>", number), 0);
        InsertSMSToInbox(ctx, member + "@" + number, text, 1, ctx.rt.NomorTerminal, member, newCode, 0);
        Biaya(ctx, member, "BalasanDaftarMLMBerhasilPendaftar");
        Biaya(ctx, newCode, "BalasanDaftarMLMBerhasilTerdaftar");
        // Rebate and deposit steps are optional callbacks; when one is missing, the registration
        // stands and a log line records the skipped step.
        if (!f.rebate.empty()) {
            if (steps.setHarga)
                steps.setHarga(member, number, "UP " + newCode + " " + f.rebate + " " + f.uplinePin, ctx.rt.NomorTerminal);
            else
                ctx.log("RegistrasiResellerAdmin " + newCode + ": rebat " + f.rebate +
                        " tidak diatur, pengaturan harga kelompok tidak tersedia");
        }
        if (!f.deposit.empty()) {
            if (steps.tambahDeposit)
                steps.tambahDeposit(member, number, newCode, f.deposit, ctx.rt.NomorTerminal);
            else
                ctx.log("RegistrasiResellerAdmin " + newCode + ": deposit awal " + f.deposit +
                        " tidak ditambahkan, transfer deposit tidak tersedia");
        }
    } catch (const DatabaseError&) {
        // Database failures propagate instead of being answered as a format error.
        throw;
    } catch (const std::exception& e) {
        // Any other failure, such as a missing field, gets the format example, and the message
        // goes to the inbox with the error text in front.
        replyOwn(ctx, number, "Format Salah Ex: " + contohFormat(format));
        InsertSMSToInbox(ctx, member + "@" + number, e.what() + text, 1, ctx.rt.NomorTerminal, member, newCode, 0);
    }
}

} // namespace qovrel
