/*
 * Shared fixture for the processing tests. It seeds three resellers with their identities,
 * terminal 5, keyword and reply templates, and an opcode.ini, then builds a ClsProses over two
 * recorders so a test can see which handler a message reached and with which arguments. Each call
 * is stored as one "|"-joined string. RecordingServices can be set to throw a plain error or a
 * DatabaseError for one named service. The helpers read the replies for an identity from
 * job_quenue and drop the TokenPLN offer from the call list.
 */
#pragma once

#include "foundation/config_values.h"
#include "foundation/db/database_error.h"
#include "processing/cls_proses.h"
#include "support/test_db.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qovrel::test {

// The first part gets no leading separator; for example {"CekSaldo","ani@p2p","R1","R3"} gives
// "CekSaldo|ani@p2p|R1|R3".
inline std::string joinArgs(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "|") + p;
    return out;
}

// Records every handler call as "Name|arg|arg..."; `failIn` names a handler that throws.
class RecordingPurchase final : public PurchaseHandlers {
public:
    // Always returns false.
    bool TrxWithProduk(const std::string& m, const std::string& n, const std::string& t, int term) override {
        calls.push_back(joinArgs({"TrxWithProduk", m, n, t, std::to_string(term)}));
        return false;
    }
    void TrxIsi(const std::string& m, std::string& n, std::string& t, int term) override {
        calls.push_back(joinArgs({"TrxIsi", m, n, t, std::to_string(term)}));
    }
    void KonversiTrx(const std::string& m, const std::string& n, const std::string& t, int term) override {
        calls.push_back(joinArgs({"KonversiTrx", m, n, t, std::to_string(term)}));
    }
    void TrxMultiM(const std::string& m, const std::string& n, const std::string& t, int term) override {
        calls.push_back(joinArgs({"TrxMultiM", m, n, t, std::to_string(term)}));
    }
    // The terminal is not recorded. The return value is tokenTakes, and the entry tests expect
    // true to end the message there.
    bool TokenPLN(const std::string& m, std::string& n, std::string& t, int) override {
        calls.push_back(joinArgs({"TokenPLN", m, n, t}));
        return tokenTakes;
    }
    std::vector<std::string> calls;
    // Defaults to false, so every message goes on past the token offer.
    bool tokenTakes = false;
};

class RecordingServices final : public AccountServices {
public:
    void RegistrasiReseller(const std::string& n, const std::string& t) override { rec({"RegistrasiReseller", n, t}); }
    void RegistrasiResellerAdmin(const std::string& m, const std::string& n, const std::string& t, int term) override {
        rec({"RegistrasiResellerAdmin", m, n, t, std::to_string(term)});
    }
    // Always returns false.
    bool Keluhan(const std::string& n, const std::string& m, const std::string& t) override {
        rec({"Keluhan", n, m, t});
        return false;
    }
    void StokTerminal(const std::string& n, const std::string& t) override { rec({"StokTerminal", n, t}); }
    void CekSaldo(const std::string& n, const std::string& m, const std::string& k) override {
        rec({"CekSaldo", n, m, k});
    }
    void TambahDeposit(const std::string& m, const std::string& n, const std::string& tuj, const std::string& j,
                       int term) override {
        rec({"TambahDeposit", m, n, tuj, j, std::to_string(term)});
    }
    void SetHarga(const std::string& m, const std::string& n, const std::string& t, int term) override {
        rec({"SetHarga", m, n, t, std::to_string(term)});
    }
    // Returns priceList, which stays empty (nullopt) unless a test sets it.
    std::optional<std::string> CekHarga2(const std::string& m, const std::string& k) override {
        rec({"CekHarga2", m, k});
        return priceList;
    }
    // std::to_string promotes the uint8_t status to int, so a status of 1 is recorded as "1", not
    // as a control character.
    void UbahStatusReseller(const std::string& n, const std::string& k, std::uint8_t s, int term) override {
        rec({"UbahStatusReseller", n, k, std::to_string(s), std::to_string(term)});
    }
    void TambahHP(const std::string& m, const std::string& n, const std::string& hp) override {
        rec({"TambahHP", m, n, hp});
    }
    void GantiHP(const std::string& m, const std::string& n, const std::string& a, const std::string& b) override {
        rec({"GantiHP", m, n, a, b});
    }
    void PesanTiketDeposit(const std::string& m, const std::string& n, std::int32_t j) override {
        rec({"PesanTiketDeposit", m, n, std::to_string(j)});
    }
    void KonfirmasiTiketGagal(const std::string& m, const std::string& n, const std::string& i,
                              std::int32_t j) override {
        rec({"KonfirmasiTiketGagal", m, n, i, std::to_string(j)});
    }
    void CekDetailTransaksi(const std::string& n, const std::string& k, const std::string& i,
                            const std::string& kind) override {
        rec({"CekDetailTransaksi", n, k, i, kind});
    }
    void BayarTagihanPLN(const std::string& m, const std::string& n, const std::string& t, int term) override {
        rec({"BayarTagihanPLN", m, n, t, std::to_string(term)});
    }
    void CariTransaksiTujuan(const std::string& n, const std::string& m, const std::string& t) override {
        rec({"CariTransaksiTujuan", n, m, t});
    }
    void PencairanRebat(const std::string& n, const std::string& m, const std::string& t) override {
        rec({"PencairanRebat", n, m, t});
    }
    void FiturPromo(const std::string& n, const std::string& m, const std::string& t, const std::string& k) override {
        rec({"FiturPromo", n, m, t, k});
    }
    void SmsBukopinOK(const std::string& m, const std::string& n, const std::string& k, int term) override {
        rec({"SmsBukopinOK", m, n, k, std::to_string(term)});
    }
    void SmsBukopinBATAL(const std::string& m, const std::string& n, const std::string& k) override {
        rec({"SmsBukopinBATAL", m, n, k});
    }
    void TampilInfoReseller(const std::string& k, const std::string& n, int term) override {
        rec({"TampilInfoReseller", k, n, std::to_string(term)});
    }
    void SistemPoin(const std::string& n, const std::string& m, const std::string& j) override {
        rec({"SistemPoin", n, m, j});
    }
    void JualPoin(const std::string& n, const std::string& m, const std::string& t, const std::string& j) override {
        rec({"JualPoin", n, m, t, j});
    }

    // Service calls in the order they were made.
    std::vector<std::string> calls;
    std::optional<std::string> priceList;
    // A service with this name records its call, then throws std::runtime_error("gagal").
    std::string failIn;
    std::string faultIn; // throws a lost connection, as a service's statement would

private:
    // The call is recorded before any throw, so a failed service still shows in calls. Matching
    // uses the first part, which is the handler name. If both fields name the same service, failIn
    // is tested first and runtime_error is thrown.
    void rec(std::initializer_list<std::string> parts) {
        calls.push_back(joinArgs(parts));
        if (!failIn.empty() && *parts.begin() == failIn) throw std::runtime_error("gagal");
        if (!faultIn.empty() && *parts.begin() == faultIn)
            throw DatabaseError("SELECT 1", 2013, "HY000", "Lost connection to server during query");
    }
};

// Resellers, identities, command keywords and templates of a small installation, and a
// message processor around recording handlers. Own terminal 5.
class MessageTest : public DbTest {
protected:
    // R1 is active with two identities, R2 has status 0, and R3's PIN differs from R1's. Every
    // challenge starts empty. In these rows, level 1 entries give keyword templates with
    // dot-separated fields, and level 2 entries give reply texts.
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, pin, status, level) VALUES "
            "('R1', 'Ani', 10000, '1234', 1, 1), ('R2', 'Budi', 10000, '1234', 0, 1), "
            "('R3', 'Citra', 10000, '4321', 1, 1);");
        sql("INSERT INTO hp_reseller (kode_reseller, hp, challenge) VALUES ('R1', 'ani@p2p', ''), "
            "('R1', '0812111', ''), ('R2', 'budi@p2p', ''), ('R3', 'citra@p2p', '');");
        sql("INSERT INTO terminal (terminal, modul, status) VALUES (5, 'Qovrel', '1');");
        sql("INSERT INTO configuration (kode, parsing, level, biaya) VALUES "
            "('CekDeposit', 'SAL.<pin>', 1, 0), ('TambahDeposit', 'TD.<tujuan>.<jumlah>.<pin>', 1, 0), "
            "('GantiPin', 'GP.<pinbaru>.<pinlama>', 1, 0), ('RegistrasiReseller', 'DAFTAR.<nama>', 1, 0), "
            "('CekStok', 'STOK', 1, 0), ('CekHarga', 'HARGA.<kode>.<pin>', 1, 0), "
            "('UpdateHargaKelompok', 'UH.<produk>.<harga>.<pin>', 1, 0), ('SetStatusReseller', 'SS', 1, 0), "
            "('GantiHPReseller', 'GANTIHP', 1, 0), ('TambahHPReseller', 'TAMBAHHP', 1, 0), "
            "('PemesananTiketDeposit', 'TIKET', 1, 0), ('KonfirmasiTiketDeposit', 'KONF', 1, 0), "
            "('CekDetailTransaksi', 'DETAIL', 1, 0), ('CekTransaksi', 'CEKTRX', 1, 0), "
            "('InfoReseller', 'INFO', 1, 0), ('SistemPoin', 'POIN', 1, 0), ('JualPoin', 'JUALPOIN', 1, 0), "
            "('SmsBukopinOK', 'BKOK', 1, 0), ('SmsBukopinBATAL', 'BKBATAL', 1, 0), "
            "('BayarTagihanPln', 'BAYAR', 1, 0), ('FiturPromoPribadi', 'PROMO', 1, 0), "
            "('PostRebatPaketHarga', 'REBAT', 1, 0), ('RegistrasiResellerAdmin', 'REG', 1, 0), "
            "('ResellerInaktif', 'Nonaktif <datetime>', 2, 0), ('UserTidakDikenal', 'PIN salah', 2, 0), "
            "('BalasanCekStok', 'x', 2, 100);");
        // Runs after the inserts so it sees these rows.
        getConfig(*ctx);
        // The dllPesanSalah and dllPin lines give the "Format salah" and "PIN baru" replies that
        // the entry tests expect.
        writeProgramFile("opcode.ini", "[Pesan]\r\nPesan1=Tidak dikenal\r\n"
                                       "dllPesanSalah=Format salah <pin> <datetime>\r\ndllPin=PIN baru <pin>\r\n");
    }

    // The fixed time comes back in replies and in inbox's datetime column. Terminal 5 is the one
    // seeded above.
    void msg(const std::string& member, const std::string& number, const std::string& text) {
        proses.ProsesSMSmasuk(member, number, text, "2026-12-13 10:00:00", 1, 5);
    }
    // Texts of the replies to `tujuan`, oldest first.
    std::vector<std::string> replies(const std::string& tujuan) {
        std::vector<std::string> out;
        // Ordering by id gives the replies in the order they were queued.
        for (const Row& r : db.query("SELECT pesan FROM job_quenue WHERE tujuan = ? ORDER BY id", {tujuan}))
            out.push_back(r.text("pesan"));
        return out;
    }
    std::vector<std::string> allCalls() const {
        // Purchase calls come first, then service calls, so the merged order is not chronological
        // between the two recorders.
        std::vector<std::string> out = purchase.calls;
        out.insert(out.end(), services.calls.begin(), services.calls.end());
        return out;
    }
    // Calls other than the token offer every message makes.
    std::vector<std::string> handlerCalls() const {
        std::vector<std::string> out;
        for (const std::string& c : allCalls())
            if (c.rfind("TokenPLN|", 0) != 0) out.push_back(c);
        return out;
    }
    void clearCalls() {
        purchase.calls.clear();
        services.calls.clear();
    }

    // Declared before proses, which is initialized from both.
    RecordingPurchase purchase;
    RecordingServices services;
    ClsProses proses{*ctx, purchase, services};
};

} // namespace qovrel::test
