// Delivery of this terminal's jobs over the link (or to the companion program), the
// companion's queue, monitor datagrams and the terminal watch.
#include "link/bridge.h"

#include "foundation/gateways/discharge_table.h"
#include "foundation/gateways/hp_reseller_table.h"
#include "foundation/gateways/job_quenue_table.h"
#include "foundation/gateways/reseller_table.h"
#include "foundation/gateways/terminal_table.h"
#include "foundation/gateways/ym_queue_table.h"
#include "foundation/text.h"
#include "link/stdio_link.h"
#include "p2p/devp2p.h"
#include "rules/money.h"
#include "rules/records.h"
#include "rules/reply.h"

namespace qovrel {

void Bridge::startCentreMode() {
    if (!tmCenterMode_.isActive()) tmCenterMode_.start();
}

void Bridge::centreModeTick() {
    if (readerReady_ != 1 || reading_) return;
    readerReady_ = 0;
    emit lampChanged(2);
    try {
        if (rt_.yConsole == 1) BacaYmQueue();
        // In id order; a job the link does not take stops the tick, so none overtakes it.
        for (const auto& job : JobQuenueTable(db_).oldestFor(rt_.NomorTerminal, jobsPerTick_)) {
            // Sent already: only its record is missing. It is never sent twice.
            if (sentUnrecorded_.count(job.id) != 0) {
                if (!recordSent(job.id)) break;
                continue;
            }
            const std::string discharge = CariDischarge(job.tujuan);
            const std::string upline = AmbilNamaUpline(job.kodeReseller);
            std::string text = rt_.loginPrioritas == 0 ? job.pesan + discharge + rt_.informasiUmum + upline
                                                       : discharge + rt_.informasiUmum + " " + job.pesan + upline;
            text = replaceAll(text, "  ", " ");
            if (!KirimJob(job.tujuan, text, job.id)) break;
        }
        lastTickError_.clear();
    } catch (const std::exception& e) {
        // Every 500 ms the same failure (a database that is gone) would flood the log.
        if (lastTickError_ != e.what() && !databaseDown()) ctx_->log(std::string("tmCenterMode @") + e.what());
        lastTickError_ = e.what();
    }
    readerReady_ = 1;
}

bool Bridge::KirimJob(const std::string& destination, const std::string& text, std::int64_t id) {
    const std::string code = KodeResellerDariHP(*ctx_, destination);
    if (text.empty()) {
        // Nothing to send; left in place it would hold every later job of this terminal.
        SimpanOutbox(*ctx_, destination, "", 1, rt_.NomorTerminal, "-", "-");
        HapusJob(*ctx_, id);
        ctx_->log("Job " + std::to_string(id) + " to " + destination + " has no text: recorded and removed");
        return true;
    }
    auto failed = [&] {
        metrics_.replyFailed();
        SendBox(destination, "Send MSG Gagal... " + destination + " " + code + "Pesan GAGAL Terkirim ke " + code +
                                 " " + ctx_->now());
        return false;
    };
    if (linkUp_ && rt_.yConsole != 1) {
        const int error = sendOverLink(text);
        if (error == p2p::ErrTextTooLong) {
            // It will never fit; kept, it would hold every later job of this terminal.
            SimpanOutbox(*ctx_, destination, replaceAll(text, rt_.informasiUmum, ""), 0, rt_.NomorTerminal, "-", "-");
            HapusJob(*ctx_, id);
            metrics_.replyFailed();
            ctx_->log("Job " + std::to_string(id) + " to " + destination +
                      " is too long for the link: recorded unsent and removed");
            return true;
        }
        // Any other refusal (the link is going down) leaves the job for the next tick.
        if (error != 0) return failed();
    } else if (rt_.yConsole == 1) {
        SimpanYmQueue(destination, text, "SetCenterYmQueue", rt_.NomorTerminal);
    } else {
        return failed();
    }
    const std::string now = ctx_->now();
    const std::string service = "Send Qovrel " + rt_.TerminalName;
    ShowRecord(service, destination, code, text, now, 1);
    ForwardRecord(service, destination, code, text, now, 1);
    // From here the job counts as sent: a record that fails leaves this mark, and the next tick
    // tries the record again instead of sending the text again.
    sentUnrecorded_[id] = SentJob{destination, replaceAll(text, rt_.informasiUmum, ""), false};
    metrics_.replyDelivered();
    return recordSent(id);
}

bool Bridge::recordSent(std::int64_t id) {
    const auto it = sentUnrecorded_.find(id);
    if (it == sentUnrecorded_.end()) return true;
    SentJob& sent = it->second;
    try {
        // The outbox row and the job's removal stand or fall together.
        runTransaction(*ctx_, "outbox job " + std::to_string(id), [&] {
            SimpanOutbox(*ctx_, sent.destination, sent.text, 1, rt_.NomorTerminal, "-", "-");
            HapusJob(*ctx_, id);
            return true;
        });
        sentUnrecorded_.erase(it);
        return true;
    } catch (const std::exception& e) {
        if (!sent.told)
            ctx_->log("Job " + std::to_string(id) + " to " + sent.destination +
                      " was sent but could not be recorded; it is not sent again: " + e.what());
        sent.told = true;
        return false; // later jobs wait behind it, in order
    }
}

std::string Bridge::CariDischarge(const std::string& number) {
    const std::string code = HpResellerTable(db_).kodeReseller(number).value_or("");
    std::string key;
    if (auto group = ResellerTable(db_).kodeKelompok(code)) key = "@#@001" + *group;
    if (auto text = DischargeTable(db_).pesan(key)) return "{" + *text + "} ";
    return {};
}

std::string Bridge::AmbilNamaUpline(const std::string& code) {
    if (rt_.namaUpline == 0) return {};
    ResellerTable resellers(db_);
    const auto row = resellers.record(code);
    if (!row) return {};
    const std::string upline = row->text("kode_upline");
    if (upline == code) return {};
    if (auto name = resellers.nama(upline)) return " By " + *name;
    return {};
}

void Bridge::SimpanYmQueue(const std::string& number, const std::string& text, const std::string& trxId,
                           int terminal) {
    YmQueueTable queue(db_);
    if (queue.hasText(terminal, text)) {
        SendBox("Info", "Duplicate Detected :" + text);
        ctx_->log("Duplicate Detected :" + text);
        return;
    }
    queue.insert(ctx_->now(), number, text, terminal, trxId);
}

void Bridge::BacaYmQueue() {
    YmQueueTable queue(db_);
    const auto row = queue.oldest(rt_.NomorTerminal, "GetRecvAgen");
    if (!row) return;
    // The row travels as one ";;"-joined text, so a text holding ";;" is read up to it.
    const std::string joined =
        row->id + ";;" + row->tanggal + ";;" + row->msisdn + ";;" + row->pesan + ";;" + row->terminal + ";;" + row->trxId;
    const auto pieces = split(joined, ";;");
    BacaPesanMasuk(pieces[3]);
    queue.remove(pieces[0]);
}

void Bridge::KirimData(const std::string& text) { monitor_->KirimData(text); }

void Bridge::BukaMonitor() { monitor_->BukaMonitor(); }

std::string Bridge::CekTerminal() {
    try {
        const auto hide = TerminalTable(db_).hide(rt_.NomorTerminal);
        lastWatchError_.clear();
        if (!hide) return "NC";
        if (*hide != rt_.hideByte) visibilityApplied_ = 0;
        rt_.hideByte = static_cast<int>(*hide);
        return std::to_string(*hide);
    } catch (const std::exception& e) {
        // Not knowing is not the same as the row being gone: the terminal stays up.
        if (lastWatchError_ != e.what() && !databaseDown()) ctx_->log(std::string("CekTerminal @") + e.what());
        lastWatchError_ = e.what();
        return {};
    }
}

void Bridge::terminalWatch() {
    if (closed_) return;
    const std::string result = CekTerminal();
    if (visibilityApplied_ == 0) {
        if (rt_.hideByte == 1) emit visibilityRequested(false);
        else if (rt_.hideByte == 0) emit visibilityRequested(true);
        visibilityApplied_ = 1;
    }
    if (result == "NC") {
        refuse(rt_.TerminalName + " has no row in the terminal table any more; the terminal closes");
        p2p_->Stop();
        emit closeRequested();
    }
}

} // namespace qovrel
