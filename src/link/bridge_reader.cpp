// The reader of texts from the peer: identify the reseller, show and forward the record,
// acknowledge, clean the text and hand it to the message processor.
#include "link/bridge.h"

#include "foundation/db/database_error.h"
#include "foundation/gateways/configuration_table.h"
#include "foundation/gateways/produk_table.h"
#include "foundation/text.h"
#include "link/stdio_link.h"
#include "link/text_value.h"
#include "p2p/devp2p.h"
#include "processing/cls_proses.h"
#include "processing/pin_words.h"
#include "rules/fault.h"
#include "rules/deposit.h"
#include "rules/reply.h"

namespace qovrel {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Command codes whose requests get no acknowledgement (compared in lower case, as a substring).
constexpr const char* kNoAcknowledgement =
    "CekDeposit.CekHarga.CekJumlahTransaksi.CekDetailTransaksi.RegistrasiReseller.TambahDeposit."
    "InfoReseller.RegistrasiResellerAdmin.UpdateHarga.PemesananTiketDeposit.CekStok.SetStatusReseller";

constexpr const char* kMultiComboOff =
    "Maaf Transaksi multi combo Sedang OFF(Gangguan), Coba Transaksi Seperti Biasanya";

} // namespace

// Replacements run in the listed order, each over the whole text. Blanks created by later steps
// are not collapsed, so "a, b" becomes "a  b"; "S5.0812,1234" becomes "S5 0812 1234".
std::string cleanReceivedText(std::string t) {
    static const std::pair<const char*, const char*> steps[] = {
        {"  ", " "}, {";", " "}, {". ", " "}, {" .", " "}, {".", " "}, {",", " "},
        {"'", "`"},  {"*", " "}, {"</font>", ""}, {"<font>", ""},
    };
    for (const auto& [from, to] : steps) t = replaceAll(t, from, to);
    return trim(t);
}

void Bridge::ShowRecord(const std::string& service, const std::string& sender, const std::string& reff,
                        const std::string& message, const std::string& timestamp, int status) {
    // Nothing is shown without a sender, or while the terminal watch has the terminal hidden
    // (hideByte 1).
    if (sender.empty() || rt_.hideByte == 1) return;
    emit recordShown(q(service), q(sender), q(reff), q(message), q(timestamp), status);
}

void Bridge::ForwardRecord(const std::string& service, const std::string& sender, const std::string& reff,
                           const std::string& message, const std::string& timestamp, int status) {
    // Six fields joined by "@=", with the status last. The debug flag sends the record through
    // PostText channel 0 instead of the monitor.
    const std::string record =
        service + "@=" + sender + "@=" + reff + "@=" + message + "@=" + timestamp + "@=" + std::to_string(status);
    if (rt_.mnDebugApi) util_->PostText(0, record);
    else KirimData(record);
}

int Bridge::sendOverLink(const std::string& text) {
    // The stdio path always reports success. The p2p path logs a non-zero error and returns it, so
    // KirimJob can tell ErrTextTooLong apart from other refusals.
    if (stdio_) {
        stdio_->send(text);
        return 0;
    }
    const int error = p2p_->SendText(1, q(text), true);
    if (error != 0) ctx_->log("SendText @" + p2p::devP2P::ErrorText(error).toStdString());
    return error;
}

bool Bridge::KirimP2P(const std::string&, const std::string& text) { return sendOverLink(text) == 0; }

void Bridge::onTextReceived(const QString& text) { BacaPesanMasuk(text.toStdString()); }

void Bridge::BacaPesanMasuk(const std::string& text) {
    // A text that arrives while the reader waits inside the processor (its waits hand control
    // to the event loop) is read after the current one, not inside it.
    pending_.push_back({text, monotonic_.nsecsElapsed()});
    // Only the outermost call drains the queue. Nested calls only append, and the loop also reads
    // texts added while it runs. reading_ also holds back centreModeTick, refreshMetrics and
    // stdioDrainTick.
    if (reading_) return;
    reading_ = true;
    while (!pending_.empty()) {
        const Arrived next = std::move(pending_.front());
        pending_.pop_front();
        readOne(next.text, next.atNs);
    }
    reading_ = false;
}

void Bridge::readOne(const std::string& received, qint64 arrivedNs) {
    rt_.request = RequestTrace{};
    // Counted however the reading ends.
    struct Count {
        Bridge& b;
        qint64 arrivedNs;
        // The destructor records the request and its time since arrival on every exit, including
        // early returns and caught exceptions.
        ~Count() { b.metrics_.requestRead(b.rt_.request, double(b.monotonic_.nsecsElapsed() - arrivedNs) / 1e9); }
    } count{*this, arrivedNs};
    const std::string number = peerName_ + "@p2p";
    std::string code = "?"; // not known until the lookup answers
    try {
        code = KodeResellerDariHP(*ctx_, number);
        const std::string name = NamaReseller(*ctx_, code);
        // readerReady_ stays 0 while a text is read, which keeps centreModeTick from sending.
        // Every exit below sets it back to 1.
        readerReady_ = 0;
        const std::string now = ctx_->now();
        const std::string service = "Read Qovrel " + rt_.TerminalName;
        ShowRecord(service, number, code, received, now, 2);
        ForwardRecord(service, number, code, received, now, 2);

        // A text over 200 characters, or one from an unknown reseller ("NC") without '#', is shown
        // and forwarded but gets no acknowledgement and no processing.
        if (characterCount(received) > 200 || (code == "NC" && received.find('#') == std::string::npos)) {
            readerReady_ = 1;
            return;
        }

        std::string ack = txReplay_;
        ack = replaceAll(ack, "<pesan>", received);
        ack = replaceAll(ack, "<datetime>", now);
        ack = replaceAll(ack, "<kodereseller>", code);
        ack = replaceAll(ack, "<namareseller>", name);
        for (const char* empty : {"<harga>", "<kodeproduk>", "<saldoawal>", "<saldoakhir>"})
            ack = replaceAll(ack, empty, "");
        // Runs before <deposit> is filled, so any "=" that came in with the text, code or name
        // also turns into ",", but the deposit does not.
        ack = replaceAll(ack, "=", ",");
        ack = replaceAll(ack, "<deposit>", formatAmount(leadingInteger(Deposit(*ctx_, code))));

        const std::string cleaned = cleanReceivedText(received);

        if (rt_.yConsole != 1) {
            const std::string firstWord = toUpper(split(cleaned, " ").front());
            const std::string command = toLower(keywords_.KodePerintah(firstWord));
            // The command code from the first word is looked up in lower case as a substring of
            // the list; a match sends no acknowledgement. Console mode never acknowledges.
            if (toLower(kNoAcknowledgement).find(command) == std::string::npos) KirimP2P(number, ack);
        }

        // A verified-modified ID of a known reseller is refused and not processed further.
        if (refusedBecause(rt_.request, "modified_id", proses_->HPVerification(number) && code != "NC")) {
            const std::string line = "ID " + peerName_ + "@p2p" + " Telah termodifikasi transaksi tidak bisa di proses";
            SendBox(code, line);
            ctx_->log(code + " " + line);
            readerReady_ = 1;
            return;
        }

        // A true result means the product path handled the whole text.
        if (proses_->TrxWithProduk(code, number, cleaned, rt_.NomorTerminal)) {
            readerReady_ = 1;
            return;
        }

        std::string t = TranslateTrx(cleaned, number);
        // Every "word#" matching the part before the first '#' is opened with a blank, so
        // "S5#0812" becomes "S5 0812". An empty translation is still passed on to the processor.
        if (const auto hash = t.find('#'); hash != std::string::npos) {
            const std::string w = t.substr(0, hash);
            t = replaceAll(t, w + "#", w + " ");
        }
        proses_->ProsesSMSmasuk(code, number, trim(t), ctx_->now(), 1, rt_.NomorTerminal);
        readerReady_ = 1;
    } catch (const DatabaseError& e) {
        // Database faults end the request through endRequestOnFault; the text is masked there too.
        endRequestOnFault(*ctx_, code, number, maskUnknownRequest(cleanReceivedText(received)), e);
        readerReady_ = 1;
    } catch (const std::exception&) {
        // The form is not known here: what might be the PIN stays out of the log.
        ctx_->log("ID:" + peerName_ + "@p2p" + ", MSG:" + maskUnknownRequest(cleanReceivedText(received)));
        // A reader that failed once must not hold the delivery back for good.
        readerReady_ = 1;
    }
}

std::string Bridge::TranslateTrx(const std::string& text, const std::string& number) {
    try {
        const std::string upper = toUpper(text);
        const auto words = split(upper, " ");
        // n is the word count minus one. The multi form needs a first word of at most 9 characters
        // that is none of the listed words and no known command, and an n of 2, 3, 4, 6, 8 or 10.
        // Anything else comes back upper-cased only.
        const std::size_t n = words.size() - 1;
        const std::string& first = words[0];
        const bool multi = characterCount(first) <= 9 && first != "ISI" && first != "STOK" && first != "M" &&
                           first != toUpper("Tarsim") && keywords_.KodePerintah(first) == "NC" && n != 1 &&
                           first != "K";
        if (!multi || !(n == 2 || n == 3 || n == 4 || n == 6 || n == 8 || n == 10)) return upper;
        // For example, "S5 0812 1" (n 2) becomes "0812 S5 1", and "S5 0812 1 2222" (n 3) becomes
        // "0812 S5 1 2222".
        if (n == 2 || n == 3) {
            const std::string x = FilterKDProduk(words[0]);
            std::string out = words[1] + " " + x + " " + words[2];
            if (words[n] != words[2]) out += " " + words[n];
            return out;
        }
        if (rt_.TrxMultiOff == 1) {
            KirimBalasan(*ctx_, number, kMultiComboOff, rt_.NomorTerminal);
            return {};
        }
        // The second word, the product, the following words swapped in pairs, the last word last.
        std::string out = words[1] + " " + FilterKDProduk(words[0]);
        // For example, "A B C D E" (n 4) becomes "B A D C E": the pair C D is swapped and E is
        // added last.
        for (std::size_t i = 2; i + 1 < n; i += 2) out += " " + words[i + 1] + " " + words[i];
        out += " " + words[n];
        return out;
    } catch (const DatabaseError&) {
        // Database errors reach readOne's DatabaseError handler; any other error is logged and
        // yields an empty text.
        throw; // a product that could not be looked up is a fault of the request, not a translation
    } catch (const std::exception& e) {
        ctx_->log("Translate TRX [" + text + "] " + e.what());
        return {};
    }
}

std::string Bridge::FilterKDProduk(const std::string& word) {
    try {
        // A known product code is kept as it is. Otherwise the pattern, where {0} makes the
        // leading letter class match nothing, picks a run of digits with any letters after it, so
        // "S10A" gives "10A".
        if (ProdukTable(db_).namaProduk(word)) return word;
        return util_->RegexFind("[a-zA-Z]{0}[0-9]{1,}[a-zA-Z]{0,}", word);
    } catch (const DatabaseError&) {
        throw;
    } catch (const std::exception& e) {
        ctx_->log("FilterKDProduk " + word + e.what());
        return {};
    }
}

// Keeps the current value when the setting is absent, or as byteSetting's fallback. A lookup error
// is only logged. The state is reported either way, with any non-zero value shown as OFF.
void Bridge::CekTrxMulti() {
    try {
        if (auto value = ConfigurationTable(db_).parsing("Matikan transaksi multi combo"))
            rt_.TrxMultiOff = byteSetting(*value, rt_.TrxMultiOff);
    } catch (const std::exception& e) {
        ctx_->log(std::string("CekTrxMulti @") + e.what());
    }
    SendBox("TrxMulti", rt_.TrxMultiOff != 0 ? "OFF" : "ON");
}

} // namespace qovrel
