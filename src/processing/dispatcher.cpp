/*
 * Runs the account commands. ProsesPerintah looks up the reseller from the sender's number, finds
 * the command code of the first word and walks a chain of code tests. Each branch tests the PIN at
 * a fixed word position, which commandPinWords mirrors so that log lines hide the same word. A
 * database fault ends the request and returns false, so the caller writes no inbox row. Any other
 * exception becomes one log line and the method still returns true. toByte and toAmount parse
 * numeric words, and their exceptions take the same logging path.
 */
#include "foundation/db/database_error.h"
#include "foundation/db/value.h"
#include "foundation/gateways/hp_reseller_table.h"
#include "foundation/text.h"
#include "processing/cls_proses.h"
#include "processing/pin_words.h"
#include "rules/deposit.h"
#include "rules/fault.h"
#include "rules/money.h"
#include "rules/pin.h"
#include "rules/reply.h"
#include "services/identities.h"

#include <stdexcept>
#include <vector>

namespace qovrel {

namespace {

// This is the longest piece of a price list that goes out in one reply. A longer list is sent as
// this first piece plus one reply holding the rest.
constexpr std::size_t kReplyLength = 160;

// Only whole numbers from 0 to 255 pass. "300" throws out_of_range and "abc" throws
// invalid_argument, and either one ends up as a log line in ProsesPerintah.
std::uint8_t toByte(const std::string& word) {
    if (!isWholeNumber(word)) throw std::invalid_argument("status bukan angka: " + word);
    const auto v = leadingNumber(trim(word));
    if (v < 0 || v > 255) throw std::out_of_range("status di luar 0-255: " + word);
    return static_cast<std::uint8_t>(v);
}

std::int32_t toAmount(const std::string& word) { return amount32(word, "jumlah"); }

} // namespace

bool ClsProses::ProsesPerintah(const std::string& number, const std::string& text, const std::string&,
                               const std::string&, const std::string& terminal) {
    // "NC" is set before the lookup, so a fault inside KodeResellerDariHP still logs with a member
    // value.
    std::string member = "NC";
    std::string code;
    // words lives outside the try block so the catch blocks can size the masking. A fault before
    // the split masks with a word count of 0.
    std::vector<std::string> words;
    try {
        member = KodeResellerDariHP(ctx_, number);
        words = split(text, " ");
        code = ctx_.keywords.KodePerintah(toUpper(words[0]));
        const std::size_t n = words.size();
        const int term = static_cast<int>(leadingNumber(terminal));
        const int own = ctx_.rt.NomorTerminal;
        // w uses at(), so a missing word throws out_of_range. That becomes a log line, and the
        // method still returns true.
        auto w = [&](std::size_t i) -> const std::string& { return words.at(i); };
        auto pinOk = [&](std::size_t i) { return PinReseller(ctx_, member, number, w(i)); };
        auto reply = [&](const std::string& t) { KirimBalasan(ctx_, number, t, own); };

        if (code == "UpdateHargaKelompok") {
            // Any dash anywhere in the text refuses the group price update with a dated reply.
            if (text.find('-') != std::string::npos)
                reply("Update Harga Kelompok Tidak Di ijinkan " + WaktuSekarang(ctx_));
            else
                services_.SetHarga(member, number, text, term);
        } else if (code == "CekHarga") {
            // A failed PIN ends the command with true, so the entry still records the request.
            if (!pinOk(2)) return true;
            const auto list = services_.CekHarga2(member, w(1));
            if (!list) return true;
            // cut is the split point that utf8Prefix gives for at most kReplyLength. For example,
            // a 200-byte list with cut 160 goes out as 160 bytes and then 40 bytes. Anything
            // longer than twice the limit still goes out in just two replies.
            const std::size_t cut = utf8Prefix(*list, kReplyLength);
            reply(list->substr(0, cut));
            if (cut < list->size()) reply(list->substr(cut));
            // The charge is taken only after the list has been sent. A missing list returned
            // earlier without charging.
            Biaya(ctx_, member, "BalasanCekStok");
        } else if (code == "SetStatusReseller") {
            // toByte runs after the PIN test and may throw before the service is called.
            if (pinOk(3)) services_.UbahStatusReseller(number, w(1), toByte(w(2)), term);
        } else if (code == "RegistrasiResellerAdmin") {
            services_.RegistrasiResellerAdmin(member, number, text, term);
        } else if (code == "RegistrasiReseller") {
            services_.RegistrasiReseller(number, text);
        } else if (code == "TambahHPReseller") {
            if (pinOk(2)) services_.TambahHP(member, number, w(1));
        } else if (code == "GantiHPReseller" && n != 3) {
            if (pinOk(3)) services_.GantiHP(member, number, w(1), w(2));
        } else if (code == "GantiHPReseller") {
            if (!pinOk(2)) return true;
            const std::string& hp = w(1);
            // Only an identity of the requester's own may go; another reseller's is "not in the list".
            if (KodeResellerDariHP(ctx_, hp) != member)
                reply("Maaf No/id " + hp + " Tidak Ada di dalam daftar Coba di Koreksi lg");
            else if (isOwnIdentity(number, hp))
                reply(nomerSendiriDitolak(hp));
            else {
                // The row is removed directly through the table gateway, not through a service.
                HpResellerTable(ctx_.db).deleteHpOf(hp, member);
                reply("Permintaan DELETE id/Number:" + hp + " Berhasil. " + WaktuSekarang(ctx_));
            }
        } else if (code == "PemesananTiketDeposit") {
            if (pinOk(2)) services_.PesanTiketDeposit(member, number, toAmount(w(1)));
        } else if (code == "KonfirmasiTiketDeposit") {
            // The PIN is the last word whatever the word count. The amount is word 1 and word 2
            // goes to the service as the ticket argument.
            if (pinOk(n - 1)) services_.KonfirmasiTiketGagal(member, number, w(2), toAmount(w(1)));
        } else if (code == "CekDetailTransaksi") {
            // The word count picks the form. Five words name another reseller, with the PIN at 4.
            // Four words use the member, with the PIN at 3. Three or fewer words run with no PIN
            // test, filling "trx" and "0" as defaults.
            if (n > 5) {
                reply("Format Tidak Benar, Ex= " + w(0) + ".<KodeReseller>.<Interval>.<Kode>.<Pin> \r\nContoh = " + w(0) +
                      ".Tarsim001.0.Saldo.7391 \r\nAtau = " + w(0) + ".Tarsim001.0.trx.7391");
            } else if (n == 5) {
                if (pinOk(4)) services_.CekDetailTransaksi(number, w(1), w(2), w(3));
            } else if (n == 4) {
                if (pinOk(3)) services_.CekDetailTransaksi(number, member, w(1), w(2));
            } else if (n == 3) {
                services_.CekDetailTransaksi(number, member, w(1), w(2));
            } else if (n == 2) {
                services_.CekDetailTransaksi(number, member, w(1), "trx");
            } else {
                services_.CekDetailTransaksi(number, member, "0", "trx");
            }
        } else if (code == "BayarTagihanPln") {
            services_.BayarTagihanPLN(member, number, text, term);
        } else if (code == "CekTransaksi") {
            if (pinOk(2)) services_.CariTransaksiTujuan(number, member, text);
        } else if (code == "PostRebatPaketHarga") {
            services_.PencairanRebat(number, member, text);
        } else if (code == "FiturPromoPribadi") {
            services_.FiturPromo(number, member, text, toUpper(w(0)));
        } else if (code == "SmsBukopinOK") {
            services_.SmsBukopinOK(member, number, w(1), term);
        } else if (code == "SmsBukopinBATAL") {
            services_.SmsBukopinBATAL(member, number, w(1));
        } else if (code == "InfoReseller") {
            // At most one of the two tests can pass, since n cannot be both 2 and 3. Any other
            // word count does nothing.
            if (n == 2 && pinOk(1)) services_.TampilInfoReseller(member, number, term);
            if (n == 3 && pinOk(2)) services_.TampilInfoReseller(w(1), number, term);
        } else if (code == "SistemPoin") {
            // Two words pass "NC" as the third argument, and three words pass word 1 instead. The
            // PIN is always the last word.
            if (n == 2 && pinOk(1)) services_.SistemPoin(number, member, "NC");
            if (n == 3 && pinOk(2)) services_.SistemPoin(number, member, w(1));
        } else if (code == "JualPoin") {
            if (n == 3 && pinOk(2)) services_.JualPoin(number, member, w(1), "NC");
            if (n == 4 && pinOk(3)) services_.JualPoin(number, member, w(2), w(1));
        } else if (!code.empty()) {
            PesanFormatSalah(code, number);
        }
    } catch (const DatabaseError& e) {
        endRequestOnFault(ctx_, member, number, maskWords(text, commandPinWords(code, words.size())), e);
        // false tells ProsesSMSmasuk not to write the inbox row for a request that the fault has
        // already ended.
        return false;
    } catch (const std::exception& e) {
        // Other failures are logged with the PIN hidden, and control falls through to return true.
        ctx_.logTo("Terminal #" + terminal, code + ", " + member + " " + number + " PROSES MASUK LAIN LAIN " +
                                                maskWords(text, commandPinWords(code, words.size())) + " " + e.what());
    }
    return true;
}

} // namespace qovrel
