/*
 * Moves deposit between resellers on request. TambahDeposit resolves the target, builds one
 * Transfer and hands its run to moveDeposits together with both codes. run tells the kind of
 * request from the lower-cased amount field: an 'h' means credit, otherwise a 'b' means repayment,
 * otherwise a leading marker means withdrawal. It then applies the refusals and ends in repay or
 * move. Every reply and log line is queued in the Transfer's AfterCommit, which TambahDeposit runs
 * once moveDeposits has returned.
 */
#include "services/transfer.h"

#include "foundation/config_values.h"
#include "foundation/db/database_error.h"
#include "foundation/gateways/configuration_table.h"
#include "foundation/gateways/hp_reseller_table.h"
#include "foundation/gateways/jurnal_piutang_table.h"
#include "foundation/gateways/reseller_log_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/gateways/transaksi_table.h"
#include "foundation/text.h"
#include "rules/day_range.h"
#include "rules/money.h"
#include "rules/records.h"
#include "rules/reply.h"
#include "services/after_commit.h"
#include "services/balance.h"
#include "services/strict_reads.h"

#include <algorithm>

namespace qovrel {

namespace {

// A credit transfer must leave the sender this much above the amount.
constexpr std::int64_t kBonMinimum = 5000;
// kBonMinimum is the smallest credit transfer. A credit is refused when the amount plus kBonSisa
// reaches the sender's balance plus credit: with 50000 and no credit, 40000 is refused and 39999
// passes.
constexpr std::int64_t kBonSisa = 10000;

// A typed amount is read by its leading number. Beyond this bound it is refused by the cover or
// balance tests like any amount too large; the bound keeps the sums of those tests exact.
constexpr std::int64_t kMaxTyped = 1'000'000'000'000;

// Typed amounts are clamped to plus or minus kMaxTyped, so a field like "99999999999999" counts as
// 1000000000000.
std::int64_t typedAmount(const std::string& text) { return std::clamp(leadingAmount(text), -kMaxTyped, kMaxTyped); }

std::string rp(std::int64_t amount) { return std::to_string(amount); }

// The reseller's running debt from its latest journal row, read for update; no row or a blank
// value gives 0.
std::int64_t hutangTerkunci(Context& ctx, const std::string& kode) {
    return storedAmount(JurnalPiutangTable(ctx.db).latestSaldoForUpdate(kode));
}

// Removes every occurrence, so "h5h0000" becomes "50000".
std::string removeChar(std::string s, char c) {
    std::erase(s, c);
    return s;
}

// One transfer request, checked and carried out inside one transaction.
class Transfer {
public:
    // The field is lower-cased here, so 'H' and 'B' also work; a marker of "N" can therefore never
    // match, which keeps withdrawals off.
    Transfer(Context& ctx, std::string sender, std::string noHP, std::string target, std::string field,
             std::string marker, int terminal)
        : ctx_(ctx), sender_(std::move(sender)), noHP_(std::move(noHP)), target_(std::move(target)),
          field_(toLower(field)), marker_(std::move(marker)), terminal_(terminal) {}

    // The transaction body: true when something was written. Runs again from its start when the
    // transaction is repeated.
    bool run(LockedDeposits& locks);
    const AfterCommit& after() const { return after_; }

private:
    // Queues the reply and returns false, so the body reports that nothing was written.
    bool refuse(const std::string& text) {
        after_.reply(noHP_, text);
        return false;
    }
    // An 'h' anywhere makes the request a credit, and it outranks a 'b'.
    bool isCredit() const { return field_.find('h') != std::string::npos; }
    bool isRepayment() const { return !isCredit() && field_.find('b') != std::string::npos; }
    // The marker typed first: the amount becomes negative.
    bool isWithdrawal() const {
        const std::string amount = isCredit() ? removeChar(field_, 'h') : field_;
        // With marker "k", both "k50000" and "hk50000" are withdrawals, because the 'h' is removed
        // before the test.
        return !isRepayment() && !marker_.empty() && amount.rfind(marker_, 0) == 0;
    }
    std::string name(const std::string& kode) const { return ResellerTable(ctx_.db).nama(kode).value_or("NC"); }
    bool kelompokMenolak();
    bool repay();
    bool move(LockedDeposits& locks, const std::string& amountText, std::int64_t amount, bool hutang);

    Context& ctx_;
    const std::string sender_, noHP_, target_, field_, marker_;
    const int terminal_;
    // now_, hari_, senderBefore_ and credit_ are set again at the start of each run.
    std::string now_;
    RentangHari hari_;
    std::int64_t senderBefore_ = 0, credit_ = 0;
    AfterCommit after_;
};

bool Transfer::run(LockedDeposits& locks) {
    // Cleared so that a repeated body does not keep replies from an earlier attempt.
    after_.clear();
    now_ = WaktuSekarang(ctx_);
    hari_ = SetRentangHariIni(ctx_);
    // The sender's deposit credit is added to its balance in the cover tests below.
    credit_ = storedAmount(ResellerLogTable(ctx_.db).depositKredit(sender_));
    // A sender without a locked deposit counts as balance 0.
    senderBefore_ = locks.has(sender_) ? locks.balance(sender_) : 0;

    // Codes are compared without case, so sending to one's own code written in other letters is
    // refused too.
    if (equalsNoCase(target_, sender_))
        return refuse("Kirim Saldo Tidak Di ijinkan, Coba Cek Tujuan Tranfer " + now_);
    // Taking deposit back or clearing a debt is for the sender's own downlines only; to anyone else
    // the target is as unknown as a code that does not exist.
    if (!locks.has(target_) || ((isRepayment() || isWithdrawal()) && !isOwnOrDownline(ctx_, sender_, target_)))
        return refuse("Maaf Kode Agen (" + target_ + ") Tidak Di Temukan/Salah " + now_);
    if (kelompokMenolak()) return refuse("Maaf Transfer deposit hanya untuk anggota kelompok " + now_);

    std::string amountText = field_;
    bool hutang = false;
    if (isCredit()) {
        amountText = removeChar(amountText, 'h');
        const std::int64_t amount = typedAmount(amountText);
        // When today already holds this transfer, the credit limit is skipped and no debt is
        // marked; move then runs the same repeat test.
        if (!CekDoubleTambahDeposit(ctx_, sender_, target_, amount)) {
            // With balance 30000 and no credit, 20000 on credit is refused, since 20000 plus 10000
            // reaches 30000.
            if (amount < kBonMinimum || amount + kBonSisa >= senderBefore_ + credit_)
                return refuse("Saldo Rp." + rp(senderBefore_) +
                              " [LIMIT] Tidak diijinkan Untuk Penambahan BON Deposit Rp." + rp(amount) + " Ke (" +
                              target_ + "), Segera Tambah Saldo Untuk kelancaran Transaksi Anda @" + now_);
            // The debt is written with the transfer itself, so that a transfer refused further on
            // leaves no debt behind.
            hutang = true;
        }
    } else if (isRepayment()) {
        // A repayment never reaches move: the balances stay as locked and only the debt journal
        // changes.
        return repay();
    }

    // A typed minus is refused; only the marker, replaced by "-" below, can make an amount
    // negative.
    if (amountText.rfind('-', 0) == 0)
        return refuse("Wew Sorry Dab untuk Format Tidak Berlaku Coba Hubungi Customer Service Kami " + now_);
    if (!marker_.empty() && amountText.find(marker_) != std::string::npos) {
        // A withdrawal is held back while the target has a transaction waiting within today's
        // range.
        if (const auto waiting = TransaksiTable(ctx_.db).menungguTerakhir(target_, hari_.DayStart, hari_.DayEnd))
            return refuse("Transaksi Tarik Saldo " + target_ + " Ditolak/Gagal, Karena ada Transaksi " +
                          waiting->first + " Rp." + waiting->second + " Status MENUNGGU " + now_);
        amountText = replaceAll(amountText, marker_, "-");
    }
    return move(locks, amountText, typedAmount(amountText), hutang);
}

bool Transfer::kelompokMenolak() {
    try {
        // A setting whose leading number is 0 turns the group rule off.
        if (leadingAmount(configText(ctx_, "Transfer deposit hanya untuk anggota kelompok")) == 0) return false;
        ResellerTable reseller(ctx_.db);
        const auto own = reseller.kodeKelompok(sender_);
        const auto other = reseller.kodeKelompok(target_);
        // A missing group becomes an ordinary failure, which is caught below and logged.
        if (!own || !other) throw std::runtime_error("kode_kelompok tidak ada");
        // The test is an upper-cased substring match: own group "AB" accepts a target in "XABY"
        // and refuses one in "XY".
        return toUpper(*other).find(toUpper(*own)) == std::string::npos;
    } catch (const DatabaseError&) {
        throw;
    } catch (const std::exception& e) {
        // A group rule that cannot be read does not hold the transfer back.
        after_.log("BatasanAddDeposit " + sender_ + " " + target_ + " " + e.what());
        return false;
    }
}

bool Transfer::repay() {
    // The repeat test reads the amount after the first character, while the debt row uses the
    // field without any 'b'; for "b20000" both are 20000.
    const std::int64_t payment = typedAmount(field_.substr(1));
    if (CekDoublePelunasan(ctx_, target_, payment))
        return refuse(sender_ + " Pelunasan Piutang " + target_ + " Sebesar Rp." + rp(payment) +
                      " Sudah Pernah TERJADI!. " + now_);
    const std::int64_t amount = typedAmount(removeChar(field_, 'b'));
    // The debt before the payment is read before JurnalPiutang adds the row that gives the debt
    // after it.
    const std::int64_t before = hutangTerkunci(ctx_, target_);
    const std::int64_t after = JurnalPiutang(ctx_, target_, amount, 0);
    const std::string toTarget = "Pembayaran HUTANG (A/N:" + target_ + ") Sebesar Rp." + rp(amount) +
                                 " Berhasil Sisa Hutang Rp." + rp(after) + " " + now_;
    // Nobody to copy when the installation names no administrator.
    if (!trim(ctx_.rt.hpAdmin).empty())
        after_.reply(ctx_.rt.hpAdmin, sender_ + " Pelunasan Piutang " + target_ + " Sebesar Rp." + rp(amount) +
                                          " Simpan Pesan untuk Pencocokan " + now_);
    after_.reply(noHP_, "Pembayaran Piutang " + target_ + " Sebesar Rp." + rp(amount) + " Berhasil Sisa Hutang Rp." +
                            rp(after) + " " + now_);
    after_.reply(target_, toTarget);
    // The PIUTANG row records the debt before and after the payment, not deposits.
    SimpanTransaksi(ctx_, "PIUTANG", "-", target_, sender_, noHP_, before, after, amount, 0, ctx_.rt.NomorTerminal, 1,
                    toTarget);
    after_.log(" Pelunasan Piutang " + target_ + " Sebesar Rp." + rp(amount) + " Simpan Pesan untuk Pencocokan");
    return true;
}

bool Transfer::move(LockedDeposits& locks, const std::string& amountText, std::int64_t amount, bool hutang) {
    // Only a withdrawal, whose marker has become "-", starts with a minus here.
    const bool minus = amountText.rfind('-', 0) == 0;
    const std::int64_t pending = pendingAmount(ctx_, sender_);
    const std::int64_t minimum = typedAmount(configText(ctx_, "MinimalJumlahTrasferDeposit"));
    // Negative amounts skip the minimum.
    if (amount >= 0 && amount < minimum)
        return refuse("Tranfer Saldo Minim Rp." + formatAmount(minimum) + " ,Terima kasih.. " + now_);
    // The waiting sum, the amount and the minimum together must stay under balance plus credit:
    // with balance 100000, pending 20000 and minimum 10000, 70000 is refused and 69999 is allowed.
    if (pending + amount + minimum >= senderBefore_ + credit_)
        return refuse("Maaf Saldo Rp." + rp(senderBefore_) + " Tidak Cukup Untuk Penambahan Deposit " + now_);
    if (CekDoubleTambahDeposit(ctx_, sender_, target_, amount))
        return refuse("Kirim SALDO Ke (" + target_ + ") Rp.(" + rp(amount) + ") Sudah Pernah TERJADI Coba Nominal Lain.." +
                      now_);
    // For a withdrawal the amount is negative, so the sender's balance rises and the target's
    // falls.
    const std::int64_t senderAfter = senderBefore_ - amount;
    const std::int64_t targetBefore = locks.balance(target_);
    const std::int64_t targetAfter = targetBefore + amount;
    if (minus && targetAfter < 0) return refuse("Saldo " + target_ + " Sudah Tidak Bisa Di Kurangi " + now_);
    // With LimitDeposit 5000, taking 3000 from a target at 8000 is refused, because 5000 is not
    // above the limit.
    if (minus && targetAfter <= ctx_.rt.LimitDeposit)
        return refuse("Maaf Limit Saldo Reseller Rp." + rp(ctx_.rt.LimitDeposit) + " Coba Nominal yang lain " + now_);

    // Both balances are written through the locks inside the transaction, followed by the debt row
    // when the credit was accepted.
    locks.set(sender_, senderAfter);
    locks.set(target_, targetAfter);
    if (hutang) JurnalPiutang(ctx_, target_, 0, amount);

    std::string toSender = configText(ctx_, "BalasanTambahDeposit");
    std::string toTarget = configText(ctx_, "BalasanDepositDitambahkan");
    if (minus) {
        // The whole template is lower-cased before the word swap, so a withdrawal reply loses its
        // capitals; the lower-case placeholders still match.
        toSender = replaceAll(toLower(toSender), "ditambahkan", "Dikurangi");
        toTarget = replaceAll(toLower(toTarget), "ditambahkan", "Dikurangi");
    }
    after_.reply(noHP_, fillTemplate(toSender, {{"<tujuan>", target_},
                                                {"<namareseller>", name(target_)},
                                                {"<depositawal>", formatAmount(senderBefore_)},
                                                {"<jumlah>", formatAmount(amount)},
                                                {"<deposit>", formatAmount(senderAfter)},
                                                {"<datetime>", now_}}));
    std::string hutangText;
    // The debt is read only when the template asks for it; a debt under 1 leaves the placeholder
    // empty.
    if (toTarget.find("<hutang>") != std::string::npos) {
        const std::int64_t debt = hutangTerkunci(ctx_, target_);
        if (debt >= 1) hutangText = "Hutang Rp." + formatAmount(debt);
    }
    after_.reply(target_, fillTemplate(toTarget, {{"<reseller>", sender_},
                                                  {"<nohpupline>", noHP_},
                                                  {"<namareseller>", name(sender_)},
                                                  {"<depositawal>", formatAmount(targetBefore)},
                                                  {"<deposit>", formatAmount(targetAfter)},
                                                  {"<jumlah>", formatAmount(amount)},
                                                  {"<datetime>", now_},
                                                  {"<hutang>", hutangText}}));

    // The history text always shows a minus between the before value and the amount, whichever way
    // the balance moved.
    auto history = [&](const std::string& who, std::int64_t before, std::int64_t after) {
        return "[History " + who + "(Rp." + formatAmount(before) + "-Rp." + formatAmount(amount) + "=Rp." +
               formatAmount(after) + ")]";
    };
    // One row is written for the sender and one for the target; the target row of a credit
    // transfer carries "[Hutang][Via P2P]".
    SimpanTransaksi(ctx_, "1-out", "-", target_, sender_, noHP_, senderBefore_, senderAfter, amount, 0, terminal_, 1,
                    "Penambahan Deposit oleh " + sender_ + " Ke A/N " + target_ + ":1 ->" +
                        history(target_, targetBefore, targetAfter) + "-UPLINE-");
    SimpanTransaksi(ctx_, "1-in", "-", "-", target_, "-", targetBefore, targetAfter, amount, 0, terminal_, 1,
                    "Penambahan Deposit oleh " + sender_ + " Rp." + rp(amount) + " Ke A/N " + target_ + ":1 ->" +
                        history(sender_, senderBefore_, senderAfter) + (hutang ? "[Hutang][Via P2P]" : ""));
    return true;
}

} // namespace

void TambahDeposit(Context& ctx, const std::string& KdRs, const std::string& NoHP, const std::string& Tujuan,
                   const std::string& Jumlah, int Terminal) {
    std::string target = Tujuan;
    // An identity in +62 form is tried in its 0 form, so "+62811" is looked up as "0811"; with no
    // match the field is taken as a code.
    if (const auto kode = HpResellerTable(ctx.db).kodeReseller(replaceAll(Tujuan, "+62", "0"))) target = *kode;
    Transfer transfer(ctx, KdRs, NoHP, target, Jumlah, PenandaTarik(ctx), Terminal);
    // Replies are sent only after moveDeposits returns, whether the body wrote or refused.
    moveDeposits(ctx, {KdRs, target}, [&](LockedDeposits& locks) { return transfer.run(locks); });
    transfer.after().run(ctx);
}

std::string PenandaTarik(Context& ctx) {
    const auto format = ConfigurationTable(ctx.db).parsing("TambahDeposit");
    if (!format) return "N";
    const auto items = split(*format, ".");
    if (items.size() < 3 || items[2].empty()) {
        ctx.log("TarikDep format TambahDeposit tanpa penanda: " + *format);
        return "k";
    }
    // For a format "TD.kode.Tarik" the marker is "t"; an empty third item counts as missing.
    return toLower(items[2].substr(0, 1));
}

bool CekDoubleTambahDeposit(Context& ctx, const std::string& sender, const std::string& target, std::int64_t amount) {
    const RentangHari hari = SetRentangHariIni(ctx);
    // Today is the range SetRentangHariIni gives, and the sender must match as well.
    return TransaksiTable(ctx.db).adaTambahDeposit(target, amount, hari.DayStart, hari.DayEnd, sender);
}

bool CekDoublePelunasan(Context& ctx, const std::string& target, std::int64_t amount) {
    const RentangHari hari = SetRentangHariIni(ctx);
    return JurnalPiutangTable(ctx.db).adaPelunasan(target, amount, hari.DayStart, hari.DayEnd);
}

std::int64_t JurnalPiutang(Context& ctx, const std::string& kode, std::int64_t debet, std::int64_t kredit) {
    const std::int64_t before = hutangTerkunci(ctx, kode);
    const bool pelunasan = debet != 0;
    // With a debt of 50000, debet 20000 gives 30000 and kredit 20000 gives 70000; when debet is
    // not 0, kredit is ignored.
    const std::int64_t saldo = pelunasan ? before - debet : before + kredit;
    JurnalPiutangTable(ctx.db).insert(WaktuSekarang(ctx),
                                      pelunasan ? "Pembayaran Piutang Deposit Via YM" : "Hutang Penambahan Deposit Via YM",
                                      debet, kredit, saldo, kode);
    return saldo;
}

} // namespace qovrel
