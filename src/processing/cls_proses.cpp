/*
 * Sorts an incoming request text by its first word and hands it on to the purchase handlers or the
 * account services. ruleOf picks a Rule by testing the keyword and its configured command code in
 * a fixed order. pinWordsOf turns that Rule into the word positions that maskWords hides, so no
 * log line carries the PIN. ProsesSMSmasuk first lets the PLN token form take the text, then
 * refuses inactive resellers, then lets non-members do nothing but register, and only then
 * dispatches on the Rule. TrxWithProduk and ProsesSMSmasuk turn database faults into
 * endRequestOnFault. HPVerification compares a stored challenge with a freshly computed one.
 */
#include "processing/cls_proses.h"

#include "foundation/config_values.h"
#include "foundation/db/database_error.h"
#include "foundation/gateways/hp_reseller_table.h"
#include "foundation/text.h"
#include "processing/pin_words.h"
#include "rules/fault.h"
#include "rules/inbox.h"
#include "rules/pin.h"
#include "rules/reply.h"
#include "rules/reseller_status.h"

#include <string_view>
#include <vector>

namespace qovrel {

namespace {

// First two characters of a keyword found here make a quick purchase request: every
// two-digit start except "61" and "63", "+6", a single digit and the empty keyword.
constexpr std::string_view kNumericStarts =
    "+6202030405060708098581828387889"
    "00;01;02;03;04;05;06;07;08;09;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;31;32;33;34;35;"
    "36;37;38;39;40;41;42;43;44;45;46;47;48;49;50;51;52;53;54;55;56;57;58;59;60;64;65;66;67;68;69;70;71;72;73;74;"
    "75;76;77;78;79;80;81;82;83;84;85;86;87;88;89;90;91;92;93;94;95;96;97;98;99";

// find looks for the two-character piece at any offset in the table, not only at the separators.
// An empty keyword gives an empty piece, and find always reports an empty piece at offset 0, so
// the empty keyword matches.
bool isNumericRequest(const std::string& keyword) {
    return kNumericStarts.find(keyword.substr(0, 2)) != std::string_view::npos;
}

// The rule of a known member's request, in the order they are tried.
enum class Rule { Isi, Numeric, MultiM, Keluhan, CekStok, CekDeposit, TambahDeposit, GantiPin, Perintah, LuarConfig };

// The first matching test wins. A keyword that is numeric and also has a configured code therefore
// goes to Numeric, and "ISI" is Isi even when numeric. gantiPinKeyword is a callable so that the
// keyword is only read after every earlier test has failed.
template <class GantiPinFn>
Rule ruleOf(const std::string& keyword, const std::string& code, bool numeric, GantiPinFn gantiPinKeyword) {
    if (keyword == "ISI") return Rule::Isi;
    if (numeric) return Rule::Numeric;
    if (keyword == "M") return Rule::MultiM;
    if (keyword == "K") return Rule::Keluhan;
    if (code == "CekStok") return Rule::CekStok;
    if (code == "CekDeposit") return Rule::CekDeposit;
    if (code == "TambahDeposit") return Rule::TambahDeposit;
    // Read only when the earlier rules did not match: purchases need no extra query.
    const std::string gantiPin = gantiPinKeyword();
    // An empty configured GantiPin keyword would equal an empty request keyword, so it never
    // matches.
    if (!gantiPin.empty() && keyword == gantiPin) return Rule::GantiPin;
    // Any other configured code, known to this switch or not, goes to ProsesPerintah. Only a
    // keyword with no code at all is LuarConfig.
    if (!code.empty()) return Rule::Perintah;
    return Rule::LuarConfig;
}

// The PIN words of a request under its rule (word 0 = keyword, ub = highest index).
std::vector<std::size_t> pinWordsOf(Rule rule, const std::string& code, std::size_t ub) {
    switch (rule) {
    case Rule::Isi: return {3};
    case Rule::Numeric:
    case Rule::MultiM: return {ub};
    case Rule::CekDeposit: return ub >= 1 ? std::vector<std::size_t>{ub} : std::vector<std::size_t>{};
    case Rule::TambahDeposit: return ub == 3 ? std::vector<std::size_t>{3} : std::vector<std::size_t>{};
    case Rule::GantiPin: return {1, 2};
    // commandPinWords takes a word count, so the highest index is turned back into a count here.
    case Rule::Perintah: return commandPinWords(code, ub + 1);
    default: return {};
    }
}

} // namespace

bool ClsProses::TrxWithProduk(const std::string& member, const std::string& number, const std::string& text,
                              int terminal) {
    try {
        return purchase_.TrxWithProduk(member, number, text, terminal);
    } catch (const DatabaseError& e) {
        // "code.destination.pin[.tag]", dots or blanks between the words.
        endRequestOnFault(ctx_, member, number, maskWords(replaceAll(text, ".", " "), {2}), e);
        // Returning true keeps the reader from also handing the failed text to ProsesSMSmasuk.
        return true;
    }
}

void ClsProses::ProsesSMSmasuk(const std::string& member, const std::string& number, const std::string& text,
                               const std::string& time, long status, int terminal) {
    const std::string logName = "Terminal #" + std::to_string(terminal);
    std::string Number = number;
    std::string Text = text;
    std::string code;
    std::vector<std::size_t> pinWords;
    try {
        const std::vector<std::string> words = split(Text, " ");
        const std::size_t ub = words.size() - 1;
        // The keyword is trimmed and uppercased before the code lookup, so "isi" and " ISI" both
        // classify as Isi.
        const std::string keyword = toUpper(trim(words[0]));
        code = ctx_.keywords.KodePerintah(keyword);
        const bool numeric = isNumericRequest(keyword);
        const Rule rule = ruleOf(keyword, code, numeric, [this] { return GGantiPin(ctx_); });
        // pinWords is worked out before any handler runs and lives outside the try block, so both
        // catch blocks can mask the PIN. A fault raised before this line leaves it empty.
        pinWords = pinWordsOf(rule, code, ub);

        // The PLN token form is tried before the active-reseller test. When it takes the text,
        // nothing else runs for this request.
        if (purchase_.TokenPLN(member, Number, Text, terminal)) return;
        // The refusal is recorded under "blocked", and the request ends when the reseller is not
        // active for this number.
        if (refusedBecause(ctx_.rt.request, "blocked", !CekResellerAktif(ctx_, Number, member))) return;

        // "NC" marks a sender with no reseller account. Such a sender can only register, and every
        // other text from it is just logged with the PIN hidden.
        if (member == "NC") {
            if (code == "RegistrasiReseller") {
                ctx_.rt.request.accountCommand = true;
                services_.RegistrasiReseller(Number, Text);
            }
            ctx_.logTo(logName, Number + " PESAN NON MEMBER=[" + maskWords(Text, pinWords) + "]");
            return;
        }

        const int own = ctx_.rt.NomorTerminal;
        // Only the account rules (Keluhan, CekStok, CekDeposit, TambahDeposit, GantiPin, Perintah)
        // mark the request as an account command. Purchases and unknown keywords do not.
        ctx_.rt.request.accountCommand =
            rule != Rule::Isi && rule != Rule::Numeric && rule != Rule::MultiM && rule != Rule::LuarConfig;
        switch (rule) {
        case Rule::Isi: purchase_.TrxIsi(member, Number, Text, terminal); break;
        case Rule::Numeric: purchase_.KonversiTrx(member, Number, Text, terminal); break;
        case Rule::MultiM: purchase_.TrxMultiM(member, Number, Text, terminal); break;
        case Rule::Keluhan: services_.Keluhan(Number, member, toLower(Text)); break;
        case Rule::CekStok: services_.StokTerminal(Number, Text); break;
        case Rule::CekDeposit:
            // Without a second word the member's own balance is shown and no PIN is tested. "SALDO
            // 1234" tests the PIN and shows the member's own balance. "SALDO ABC 1234" tests the
            // PIN and passes word 1, ABC, as the account to show.
            if (ub < 1)
                services_.CekSaldo(Number, member, member);
            else if (PinReseller(ctx_, member, Number, words[ub]))
                services_.CekSaldo(Number, member, ub != 1 ? words[1] : member);
            break;
        case Rule::TambahDeposit:
            // The inbox row is written before the format test, so a malformed deposit request is
            // still recorded.
            InsertSMSToInbox(ctx_, member + "@" + Number, Text, 1, own, member, code, 0);
            // Exactly four words are needed: keyword, two arguments and the PIN.
            if (ub != 3) {
                KirimBalasan(ctx_, Number, "Request Tambah Deposit Tidak Benar", own);
                break;
            }
            if (PinReseller(ctx_, member, Number, words[3]))
                services_.TambahDeposit(member, Number, words[1], words[2], terminal);
            break;
        case Rule::GantiPin:
            // words.at(2) throws out_of_range when the text has fewer than three words. That lands
            // in the std::exception branch and becomes one log line.
            if (PinReseller(ctx_, member, Number, words.at(2))) UbahPin(Number, words[1], member, terminal);
            break;
        case Rule::Perintah:
            // The inbox row is written only when ProsesPerintah returns true. After a database
            // fault it returns false and the fault has already ended the request.
            if (ProsesPerintah(Number, Text, time, std::to_string(status), std::to_string(terminal)))
                InsertSMSToInbox(ctx_, member + "@" + Number, Text, 1, own, member, code, 0);
            break;
        case Rule::LuarConfig:
            // This branch is reached only when the code is empty, so the logged code is always
            // blank here. The reply is the configured "Pesan1" text.
            refusedBecause(ctx_.rt.request, "unknown_command", true);
            KirimBalasan(ctx_, Number, ctx_.util.ReadINI("opcode.ini", "Pesan", "Pesan1"), own);
            ctx_.logTo(logName, member + " " + Number + " SMS DI LUAR CONFIG [" + Text + "] dll:" + code);
            break;
        }
    } catch (const DatabaseError& e) {
        // A database fault ends the request with the PIN hidden by the positions found so far.
        endRequestOnFault(ctx_, member, Number, maskWords(Text, pinWords), e);
    } catch (const std::exception& e) {
        // Any other failure produces only a log line. No reply is sent and nothing is recorded in
        // the inbox.
        ctx_.logTo(logName, member + " " + Number + " ERROR PROSESS PESAN MASUK [" + maskWords(Text, pinWords) +
                                "] dll: " + code + e.what());
    }
}

bool ClsProses::HPVerification(const std::string& number) {
    // A bypass setting of 1 makes every identity pass, because false means "not failed".
    if (ctx_.rt.bypassHPVerification == 1) return false;
    try {
        // The number is brought to the stored form before lookup and challenge. For example,
        // "+62812345" becomes "0812345", and letters are lowercased so the comparison ignores
        // case.
        const std::string n = toLower(replaceAll(number, "+62", "0"));
        const std::string expected = ctx_.util.MakeChallenge(n, ctx_.util.ChallengeKey());
        const std::string stored = toLower(HpResellerTable(ctx_.db).challenge(n).value_or(std::string()));
        // A missing row reads as an empty challenge and fails, just as a challenge that differs
        // from the computed one does.
        return stored.empty() || stored != expected;
    } catch (const DatabaseError&) {
        throw; // an unread challenge says nothing about the identity: the reader answers the fault
    } catch (const std::exception& e) {
        // The challenge could not be computed: the identity is not trusted.
        ctx_.log("HPVerification " + number + " " + e.what());
        return true;
    }
}

void ClsProses::UbahPin(const std::string& number, const std::string& pinBaru, const std::string& member, int) {
    // An empty PIN would lock the reseller out (an empty PIN never passes the PIN test).
    if (trim(pinBaru).empty()) {
        // The wrong-format reply is prefixed with the command code configured for the GantiPin
        // keyword.
        PesanFormatSalah(ctx_.keywords.KodePerintah(GGantiPin(ctx_)), number);
        return;
    }
    UpdatePin(ctx_, PinChange{pinBaru, member, number}, true);
}

void ClsProses::PesanFormatSalah(const std::string& prefix, const std::string& recipient) {
    // "<pin>" stays empty: the only PIN at hand would be another request's.
    const std::string text = fillTemplate(ctx_.util.ReadINI("opcode.ini", "Pesan", "dllPesanSalah"),
                                          {{"<pin>", std::string()}, {"<datetime>", WaktuSekarang(ctx_)}});
    // The reply goes out from this process's own terminal number.
    KirimBalasan(ctx_, recipient, prefix + " " + text, ctx_.rt.NomorTerminal);
}

} // namespace qovrel
