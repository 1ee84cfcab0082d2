/*
 * Turns purchase requests into queued jobs. The product-code form (TrxWithProduk) and the keyword
 * form (TrxIsi) parse a request and run a fixed chain of checks: PIN, route, closed state, the
 * purchase guard, deposit limit, group sale, duplicates and offline product. The first check that
 * reports a refusal ends the request through refusedBecause. The quick numeric form (KonversiTrx)
 * and the "M" form (TrxMultiM) only rewrite their text into one or more "ISI" requests for TrxIsi.
 * An accepted request is written by catatPembelian as a queue job and an inbox row in one database
 * transaction. Each entry rethrows database faults to the request's entry and logs any other
 * exception.
 */
#include "processing/purchase.h"

#include "foundation/db/database_error.h"
#include "foundation/gateways/produk_table.h"
#include "foundation/text.h"
#include "processing/purchase_job_text.h"
#include "rules/availability.h"
#include "rules/credit_limit.h"
#include "rules/day_range.h"
#include "rules/deposit.h"
#include "rules/duplicate_guard.h"
#include "rules/inbox.h"
#include "rules/job_queue.h"
#include "rules/money.h"
#include "rules/pin.h"
#include "rules/purchase_guard.h"
#include "rules/reply.h"
#include "rules/reseller_status.h"
#include "rules/routing.h"
#include "rules/tunggu.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace qovrel {

namespace {

// The three fields of a route.
struct Route {
    // These are the ";;"-separated fields of the route string from SearchParsing.
    std::string cmd, suffix, terminal;
    // A route is only usable with a command and a product code. A missing command means there is
    // no route.
    bool usable(const std::string& kdProduk) const { return !cmd.empty() && !kdProduk.empty(); }
    int terminalNo() const { return static_cast<int>(leadingNumber(terminal)); }
};
// Missing fields stay empty. For example, "CMD;;X" gives cmd "CMD", suffix "X" and an empty
// terminal.
Route splitRoute(const std::string& route) {
    const std::vector<std::string> f = split(route, ";;");
    return {f.size() > 0 ? f[0] : "", f.size() > 1 ? f[1] : "", f.size() > 2 ? f[2] : ""};
}

// The request with its PIN hidden, for the console, log lines and the waiting-transaction reply.
// Whole words equal to the PIN are masked: the same digits inside a destination stay readable.
std::string masked(const std::string& text, const std::string& sep, const std::string& pin) {
    // For example, "S10.0812.1234" with PIN "1234" becomes "S10.0812.***". With an empty PIN
    // nothing is masked.
    std::vector<std::string> parts = split(text, sep);
    for (std::string& part : parts)
        if (!pin.empty() && part == pin) part = "***";
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
    return out;
}

// A number as plain decimal: whole values without a fraction.
std::string plainNumber(double v) {
    // Whole values print without a fraction, so 25000.0 becomes "25000". The bound keeps the cast
    // inside the long long range. Other values print as fmt formats a double, so 2.5 becomes
    // "2.5".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return fmt::format("{}", static_cast<long long>(v));
    return fmt::format("{}", v);
}

// A destination starting with one of these codes uses a three-character prefix when the product
// code is looked up.
constexpr std::array<std::string_view, 5> kAreaCodes = {"061", "031", "021", "024", "022"};

} // namespace

// ---- product form ---------------------------------------------------------------------------

bool PurchaseProcessor::TrxWithProduk(const std::string& member, const std::string& number, const std::string& text,
                                      int terminal) {
    // taken is captured by reference and becomes true only once the code is known to be a stock
    // product. An error caught below still returns whatever it held at that point.
    bool taken = false;
    try {
        runPurchase(ctx_, "TrxWithProduk " + member + " " + number, [&] {
            taken = false;
            trxWithProduk(member, number, text, terminal, taken);
        });
    } catch (const DatabaseError&) {
        throw; // the request's entry answers a fault
    } catch (const std::exception& e) {
        ctx_.log("TrxWithProduk " + member + " " + number + " @" + e.what());
    }
    return taken;
}

void PurchaseProcessor::trxWithProduk(const std::string& member, const std::string& number, std::string text,
                                      int terminal, bool& taken) {
    // Blanks become dots, so "S10 0812 1234" and "S10.0812.1234" are read the same way.
    text = replaceAll(text, " ", ".");
    const std::vector<std::string> parts = split(text, ".");
    // Only code.destination.pin, with an optional tag, is this form. Any other shape is left to
    // ProsesSMSmasuk, and taken stays false.
    if (parts.size() != 3 && parts.size() != 4) return;
    std::string kdProduk = parts[0];
    const std::string tujuan = replaceAll(parts[1], "-", "");
    const std::string pin = parts[2];
    // With three parts the last part is the PIN, so the tag is empty. A fourth part that equals
    // the PIN also counts as no tag.
    const std::string n = parts.back() == pin ? "" : parts.back();
    // Non-members are never taken by this form.
    if (member == "NC") return;

    // Open denomination: "S?25000", or "S25000" when the stem's open product "S?" is sold from stock.
    std::int64_t denom = 0;
    std::string namaProduk;
    // An explicit "?" splits off the nominal. For example, "S?25000" gives product "S?" with
    // denomination 25000.
    if (const auto q = kdProduk.find('?'); q != std::string::npos) {
        denom = leadingNumber(std::string_view(kdProduk).substr(q + 1));
        kdProduk = kdProduk.substr(0, q) + "?";
    } else {
        // Without "?", the leading non-digits form the stem. For example, with "S25000", if "S?"
        // is a stock product, the first digit run 25000 becomes the denomination and the code
        // becomes "S?". This test also fills namaProduk.
        const std::string prefix = ctx_.util.RegexFind("^(\\D*)", kdProduk);
        if (!prefix.empty() && CekProdukStok(prefix + "?", namaProduk)) {
            denom = leadingNumber(ctx_.util.RegexFind("\\d+", kdProduk));
            kdProduk = prefix + "?";
        }
    }
    // A code that is not a stock product is not taken, so ProsesSMSmasuk sees the text.
    if (!CekProdukStok(kdProduk, namaProduk)) return;
    taken = true;

    const bool open = kdProduk.back() == '?';
    if (open) {
        double maks = 0, min = 0;
        // The product name's "rb" and "jt" are spelled out before the range is read, ignoring
        // case. For example, "Pulsa 5rb-1jt" becomes "Pulsa 5000-1000000", which gives min 5000
        // and maks 1000000.
        RentangNominal(replaceAllNoCase(replaceAllNoCase(namaProduk, "rb", "000"), "jt", "000000"), maks, min);
        const std::string head =
            "GAGAL!!!, Transaksi Produk:(" + kdProduk + std::to_string(denom) + "), No/id:(" + tujuan + ") Tidak Valid, ";
        // An open product without a nominal would reach the terminal as nominal 0.
        if (static_cast<double>(denom) < min || denom <= 0) {
            KirimBalasan(ctx_, number,
                         head + "Reason: Nominal Terlalu Kecil! Minimal (" + plainNumber(min) + ") [" + ctx_.now() + "]",
                         ctx_.rt.NomorTerminal);
            refusedBecause(ctx_.rt.request, "nominal", true);
            return;
        }
        // A maks of 0 (a name without numbers) means there is no upper limit.
        if (maks > 0 && static_cast<double>(denom) > maks) {
            KirimBalasan(ctx_, number,
                         head + "Reason: Nominal Terlalu Besar! Maximal (" + plainNumber(maks) + ") [" + ctx_.now() + "]",
                         ctx_.rt.NomorTerminal);
            refusedBecause(ctx_.rt.request, "nominal", true);
            return;
        }
    }

    // The masked text feeds the console and the waiting-transaction search, so the PIN appears in
    // neither.
    const std::string hidden = masked(text, ".", pin);
    if (!CekResellerAktif(ctx_, number, member)) {
        ctx_.console.SendBox(member + " Trx dengan KODE Ditolak karena (" + member + ") Diblokir", hidden);
        refusedBecause(ctx_.rt.request, "blocked", true);
        return;
    }
    ctx_.console.SendBox(member + "DENGAN KODE:", hidden);
    // The PIN is tested only after the block test. A blocked member is refused whatever the PIN.
    if (refusedBecause(ctx_.rt.request, "pin", !PinReseller(ctx_, member, number, pin))) return;

    // The route is looked up before the closed test, but it is used only after the guard checks.
    const Route route = splitRoute(SearchParsing(ctx_, member, kdProduk, tujuan));
    SetRentangHariIni();
    if (refusedBecause(ctx_.rt.request, "closed", !CekSTS(ctx_, member, number, kdProduk, tujuan))) {
        // A refusal for the closed state leaves a "DITOLAK" inbox row tagged with the request's
        // tag.
        tolakDitutup(member, number, text, n);
        return;
    }
    const std::string terminalText = std::to_string(terminal);
    holdPurchaseGuard(ctx_); // from here to the job: one transaction, one purchase at a time
    // Open products are tested against the limit with their denomination. Every product is tested
    // again with 0 further down.
    if (refusedBecause(ctx_.rt.request, "deposit",
                       denom > 0 && ExecuteLimitSaldo(ctx_, kdProduk, member, number, tujuan, terminalText, denom)))
        return;
    if (refusedBecause(ctx_.rt.request, "group", JualProdukKelompok(ctx_, member, number, kdProduk, tujuan))) return;

    // Without a usable route, a duplicate among non-type-1 products is still reported as a
    // duplicate before the "no route" reply.
    if (!route.usable(kdProduk)) {
        if (!CekTipeProduk(kdProduk) &&
            refusedBecause(ctx_.rt.request, "duplicate", AnalisaDouble2(ctx_, member, number, kdProduk, tujuan, text)))
            return;
        refusedBecause(ctx_.rt.request, "no_route", true);
        balasTanpaRute(number, kdProduk, tujuan, n);
        return;
    }
    if (refusedBecause(ctx_.rt.request, "waiting", TrxTungguQueue(ctx_, number, kdProduk, tujuan))) return;
    // Products of type 1 skip this duplicate test.
    if (!CekTipeProduk(kdProduk) &&
        refusedBecause(ctx_.rt.request, "duplicate", AnalisaDouble2(ctx_, member, number, kdProduk, tujuan, text)))
        return;
    if (refusedBecause(ctx_.rt.request, "duplicate", CariStatusTRX2(ctx_, hidden, number, tujuan))) return;
    if (refusedBecause(ctx_.rt.request, "deposit",
                       ExecuteLimitSaldo(ctx_, kdProduk, member, number, tujuan, terminalText, 0)))
        return;
    if (refusedBecause(ctx_.rt.request, "product_offline", OffLineProduk(ctx_, kdProduk, tujuan, number))) return;

    // The job text carries the denomination only for open products. Fixed products pass 0.
    const std::string jobText = SusunJobText(route.cmd, route.suffix, tujuan, n, denom);
    // The job goes to the terminal that the route names.
    catatPembelian(kdProduk, tujuan, jobText, member, number, route.terminalNo(), denom, text, n);
}

// ---- keyword form ---------------------------------------------------------------------------

void PurchaseProcessor::TrxIsi(const std::string& member, std::string& number, std::string& text, int terminal) {
    try {
        runPurchase(ctx_, "TrxIsi " + member + " " + number, [&] { trxIsi(member, number, text, terminal); });
    } catch (const DatabaseError&) {
        throw; // the request's entry answers a fault
    } catch (const std::exception& e) {
        ctx_.log("TrxIsi " + member + " " + number + " @" + e.what());
    }
}

void PurchaseProcessor::trxIsi(const std::string& member, std::string& number, std::string& text, int terminal) {
    // number and text are references, so the caller's strings are rewritten. That is why
    // KonversiTrx and TrxMultiM pass their own copies.
    number = replaceAll(number, "+62", "0");
    text = replaceAll(text, "+62", "0");
    const std::vector<std::string> words = split(text, " ");
    // The form is "ISI destination nominal pin [tag]". Shorter texts are dropped without a reply.
    if (words.size() < 4) return;
    const std::string tujuan = replaceAll(words[1], "-", "");
    const std::string& nominal = words[2];
    const std::string& pin = words[3];
    const std::string n = words.back() == pin ? "" : words.back();

    // Unlike the product form, the PIN is tested before the product code is worked out.
    if (refusedBecause(ctx_.rt.request, "pin", !PinReseller(ctx_, member, number, pin))) return;
    // The product code comes from the destination prefix and the nominal word, not from the
    // request.
    const std::string kdProduk = kodeProdukDariTujuan(tujuan, nominal);
    const Route route = splitRoute(SearchParsing(ctx_, member, kdProduk, tujuan));
    SetRentangHariIni();
    // The job text is built before the guards and carries no denomination.
    const std::string jobText = SusunJobText(route.cmd, route.suffix, tujuan, n, std::nullopt);

    if (refusedBecause(ctx_.rt.request, "closed", !CekSTS(ctx_, member, number, kdProduk, tujuan))) {
        tolakDitutup(member, number, text, n);
        return;
    }
    holdPurchaseGuard(ctx_); // from here to the job: one transaction, one purchase at a time
    if (refusedBecause(ctx_.rt.request, "group", JualProdukKelompok(ctx_, member, number, kdProduk, tujuan))) return;

    // Without a usable route, a duplicate is still reported before the "no route" reply. This form
    // has no product-type exception.
    if (!route.usable(kdProduk)) {
        if (refusedBecause(ctx_.rt.request, "duplicate", AnalisaDouble(ctx_, member, number, kdProduk, tujuan, text)))
            return;
        refusedBecause(ctx_.rt.request, "no_route", true);
        balasTanpaRute(number, kdProduk, tujuan, n);
        return;
    }
    if (refusedBecause(ctx_.rt.request, "waiting", TrxTungguQueue(ctx_, number, kdProduk, tujuan))) return;
    if (refusedBecause(ctx_.rt.request, "duplicate", AnalisaDouble(ctx_, member, number, kdProduk, tujuan, text)))
        return;
    if (refusedBecause(ctx_.rt.request, "duplicate", CariStatusTRX2(ctx_, masked(text, " ", pin), number, tujuan)))
        return;
    if (refusedBecause(ctx_.rt.request, "deposit",
                       ExecuteLimitSaldo(ctx_, kdProduk, member, number, tujuan, std::to_string(terminal), 0)))
        return;
    // CekTrx is an extra duplicate test that only the keyword form runs.
    if (refusedBecause(ctx_.rt.request, "duplicate", CekTrx(ctx_, member, number, kdProduk, tujuan))) return;
    if (refusedBecause(ctx_.rt.request, "product_offline", OffLineProduk(ctx_, kdProduk, tujuan, number))) return;

    catatPembelian(kdProduk, tujuan, jobText, member, number, route.terminalNo(), 0, text, n);
}

// For example, "081234567890" has prefix "0812" and rest "34567890". If "Kode Prefix" has an entry
// for "0812", the rest's first 6, 5 and 4 digits are tried, then its first 2. Otherwise the
// destination's first 8, 7 and 6 characters are tried, then the prefix. The first non-empty
// product code wins.
std::string PurchaseProcessor::kodeProdukDariTujuan(const std::string& tujuan, const std::string& nominal) {
    std::size_t length = 4;
    for (std::string_view area : kAreaCodes)
        if (tujuan.rfind(area, 0) == 0) length = 3;
    const std::string prefix = tujuan.substr(0, length);
    // The rest is empty when the destination is no longer than the prefix, and then the loop below
    // stops at once.
    const std::string rest = tujuan.size() > length ? tujuan.substr(length) : std::string();

    if (!trim(ctx_.util.ReadINI("opcode.ini", "Kode Prefix", prefix)).empty()) {
        // The operator's prefix is configured: the code comes from the digits that follow it.
        for (std::size_t n : {6u, 5u, 4u}) {
            // A rest shorter than n yields the whole rest, so a short rest is tried more than
            // once.
            const std::string candidate = rest.substr(0, n);
            if (candidate.empty()) break;
            if (std::string kode = Kode_Produk(ctx_, candidate, nominal); !kode.empty()) return kode;
        }
        return Kode_Produk(ctx_, rest.substr(0, 2), nominal);
    }
    for (std::size_t n : {8u, 7u, 6u}) {
        const std::string candidate = tujuan.substr(0, n);
        if (candidate.empty()) break;
        if (std::string kode = Kode_Produk(ctx_, candidate, nominal); !kode.empty()) return kode;
    }
    return Kode_Produk(ctx_, prefix, nominal);
}

// ---- quick form and "M" form ----------------------------------------------------------------

void PurchaseProcessor::KonversiTrx(const std::string& member, const std::string& number, const std::string& text,
                                    int terminal) {
    try {
        // The balance is read once. The loop below keeps its own running estimate rather than
        // reading it again.
        std::int64_t saldo = leadingNumber(Deposit(ctx_, member));
        const std::vector<std::string> words = split(text, " ");
        const std::size_t u = words.size() - 1;
        if (words.size() < 3) {
            KirimBalasan(ctx_, number, ctx_.util.ReadINI("opcode.ini", "Pesan", "Pesan1"), ctx_.rt.NomorTerminal);
            return;
        }
        // Three or four words become one keyword-form request. For example, "0812 10 1234" becomes
        // "ISI 0812 10 1234", with a fourth word appended as the tag. trim drops the trailing
        // blank when there is no fourth word.
        if (u <= 3) {
            std::string request = "ISI " + trim(words[0]) + " " + trim(words[1]) + " " + trim(words[2]) + " " +
                                  (u == 3 ? trim(words[3]) : "");
            request = trim(request);
            std::string to = number;
            TrxIsi(member, to, request, terminal);
            return;
        }
        // A TrxMultiOff setting of 1 refuses every combo request. Single requests were already
        // handled above.
        if (ctx_.rt.TrxMultiOff == 1) {
            KirimBalasan(ctx_, number,
                         "Maaf Transaksi multi combo Sedang OFF(Gangguan), Coba Transaksi Seperti Biasanya",
                         ctx_.rt.NomorTerminal);
            return;
        }
        const std::string& pin = words[u];
        // Words are taken in pairs of destination and nominal, and the last word is the PIN for
        // all of them. For example, "0812 10 0813 5 1234" becomes "ISI 0812 10 1234" and "ISI 0813
        // 5 1234".
        for (std::size_t i = 0; i + 1 <= u; i += 2) {
            std::string request = trim("ISI " + words[i] + " " + words[i + 1] + " " + pin);
            const std::vector<std::string> parts = split(request, " ");
            const std::int64_t price = HargaNominal(parts.size() > 2 ? parts[2] : "");
            // A balance equal to the price is also refused. For example, with a balance of 12000
            // and two nominals priced 10350, the first goes through and leaves 1650, and the
            // second is refused with a reply and a log line.
            if (saldo <= price) {
                KirimBalasan(ctx_, number,
                             "Request Untuk " + replaceAll(request, " " + pin, "") +
                                 " TIDAK DIPROSES Coba di ulangi lagi..",
                             ctx_.rt.NomorTerminal);
                ctx_.logTo("Terminal #" + std::to_string(terminal),
                           member + " Konversi Trx [" + masked(text, " ", pin) + "][Ditolak:" + masked(request, " ", pin) +
                               ":Saldo LIMIT]");
                continue;
            }
            // The wait comes before each accepted item only. Refused items skip it.
            Tunggu(ctx_, 2);
            saldo -= price;
            std::string to = number;
            TrxIsi(member, to, request, terminal);
        }
    } catch (const DatabaseError&) {
        throw; // the request's entry answers a fault
    } catch (const std::exception& e) {
        ctx_.log("KonversiTrx " + member + " " + number + " @" + e.what());
    }
}

void PurchaseProcessor::TrxMultiM(const std::string& member, const std::string& number, const std::string& text,
                                  int terminal) {
    try {
        // The text is split at dots, and the last part is the PIN. For example, "M0812 10.M0813
        // 5.1234" gives "ISI 0812 10 1234" and "ISI 0813 5 1234". Every "M" in a part is removed,
        // not just the leading one.
        const std::vector<std::string> parts = split(text, ".");
        const std::size_t u = parts.size() - 1;
        for (std::size_t i = 0; i < u; ++i) {
            // Other work gets a turn before each item, with a short wait before and after each
            // request.
            ctx_.pump.yield();
            std::string request = "ISI " + trim(replaceAll(parts[i], "M", "")) + " " + parts[u];
            Tunggu(ctx_, 1);
            std::string to = number;
            TrxIsi(member, to, request, terminal);
            Tunggu(ctx_, 1);
        }
    } catch (const DatabaseError&) {
        throw; // the request's entry answers a fault
    } catch (const std::exception& e) {
        ctx_.log("TrxMultiM " + member + " " + number + " @" + e.what());
    }
}

// ---- helpers ----------------------------------------------------------------------------------

void PurchaseProcessor::catatPembelian(const std::string& kdProduk, const std::string& tujuan,
                                       const std::string& jobText, const std::string& member,
                                       const std::string& number, int terminal, std::int64_t denom,
                                       const std::string& text, const std::string& tag) {
    // The running number, the job and its inbox row stand or fall together: a failure leaves no
    // job without its inbox row (which the duplicate guard reads) and no number used for nothing.
    runTransaction(ctx_, "Pembelian " + member + " " + kdProduk + " " + tujuan, [&] {
        InsertQueue(ctx_, kdProduk, tujuan, jobText, member, number, terminal, denom);
        InsertSMSToInbox(ctx_, member + "@" + number, text, 1, ctx_.rt.NomorTerminal, member, tag, terminal);
        return true;
    });
}

void PurchaseProcessor::tolakDitutup(const std::string& member, const std::string& number, const std::string& text,
                                     const std::string& n) {
    // The refused request is recorded with a "DITOLAK" prefix and terminal 0.
    InsertSMSToInbox(ctx_, member + "@" + number, "DITOLAK " + text, 1, ctx_.rt.NomorTerminal, member, n, 0);
}

void PurchaseProcessor::balasTanpaRute(const std::string& number, const std::string& kdProduk,
                                       const std::string& tujuan, const std::string& n) {
    // The configured "Pesan4" template gets the product, the destination and the request's tag as
    // its transaction id.
    KirimBalasan(ctx_, number,
                 fillTemplate(ctx_.util.ReadINI("opcode.ini", "Pesan", "Pesan4"),
                              {{"<produk>", kdProduk}, {"<tujuan>", tujuan}, {"<trxid>", n}}),
                 ctx_.rt.NomorTerminal);
}

bool PurchaseProcessor::CekProdukStok(const std::string& kdProduk, std::string& namaProduk) {
    const auto nama = ProdukTable(ctx_.db).namaProdukStok(kdProduk);
    // When the code is not a stock product, namaProduk keeps its previous value.
    if (!nama) return false;
    namaProduk = *nama;
    return true;
}

bool PurchaseProcessor::CekTipeProduk(const std::string& kdProduk) {
    // A product with no type reads as 0, so it is not type 1.
    return ProdukTable(ctx_.db).tipe(kdProduk).value_or(0) == 1;
}

void PurchaseProcessor::SetRentangHariIni() {
    // The computed day range is kept in the processor's members.
    const RentangHari day = qovrel::SetRentangHariIni(ctx_);
    dayStart_ = day.DayStart;
    dayEnd_ = day.DayEnd;
}

// Both values start at 0 and stay 0 for a text without digits. Every digit run counts as a number,
// with a fraction only when digits follow the dot. For example, "5000-1000000" gives min 5000 and
// maks 1000000, "1.5" is one number, and in "5." the dot is skipped.
void PurchaseProcessor::RentangNominal(const std::string& text, double& maks, double& min) {
    maks = 0;
    min = 0;
    bool any = false;
    for (std::size_t i = 0; i < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // "\d+(\.\d+)?": a fraction counts only with digits after the dot.
        if (end + 1 < text.size() && text[end] == '.' && std::isdigit(static_cast<unsigned char>(text[end + 1]))) {
            ++end;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        }
        const double value = std::stod(text.substr(i, end - i));
        if (!any || value < min) min = value;
        if (!any || value > maks) maks = value;
        any = true;
        i = end;
    }
}

// Nominals listed in the table get its fixed price. Any other nominal is priced at its own leading
// number, so "7" costs 7.
std::int64_t PurchaseProcessor::HargaNominal(const std::string& nominal) {
    const std::int64_t n = leadingNumber(nominal);
    switch (n) {
    case 1: return 1150;
    case 2: return 2150;
    case 3: return 3150;
    case 4: return 4150;
    case 5: return 5350;
    case 10: return 10350;
    case 12: return 12100;
    case 15: return 15000;
    case 20: return 20100;
    case 25: return 25000;
    case 30: return 30000;
    case 35: return 35000;
    case 50: return 50000;
    case 75: return 75000;
    case 100: return 100000;
    default: return n;
    }
}

} // namespace qovrel
