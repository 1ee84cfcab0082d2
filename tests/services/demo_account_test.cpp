// The account commands on the demo installation, as a newcomer tries them.
#include "account_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;

// Runs the account commands through the message processor on the demo installation, as a newcomer
// and a dealer would send them. SetUp empties the terminal table before loading the demo, so only
// the demo's own terminals remain. It then stores a setting and rereads the configuration. The msg
// helper looks up the sender's reseller code from the identity and hands the text to
// ProsesSMSmasuk. The tests then check the resulting reseller rows, identities and queued replies.
class DemoAccountTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        sql("DELETE FROM terminal;"); // the demo brings its own
        useDemoInstallation();
        store.save("ar_sql", "Tarsim Media", "ValueTerminal #1", "5");
        // Configuration is read only after the demo and the stored setting are in place, so both
        // are part of what the commands see.
        getConfig(*ctx);
    }
    void msg(const std::string& number, const std::string& text) {
        // The reseller code is looked up again for every message, so the newcomer's second message
        // is resolved after the first one has registered it.
        proses.ProsesSMSmasuk(KodeResellerDariHP(*ctx, number), number, text, ctx->now(), 1, 1);
    }
};

TEST_F(DemoAccountTest, NewcomerRegistersAndAsksCustomerService) {
    rt.autoRespon = 1;
    // As the reader hands them on: upper-cased, the keyword split off at its "#".
    msg("pendatang@p2p", "DAFTAR PENDATANG BARU#BOGOR#1234");
    msg("pendatang@p2p", "K BAGAIMANA CARA DAFTAR DOWNLINE");
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', r.kode_reseller, r.nama_reseller, r.alamat, r.pin, h.hp) FROM reseller r "
                     "JOIN hp_reseller h USING (kode_reseller) WHERE h.hp = 'pendatang@p2p'"),
              "1007|PENDATANG BARU|BOGOR|1234|pendatang@p2p");
    EXPECT_THAT(replies(), ElementsAre("pendatang@p2p|1|Selamat datang 1007 PENDATANG BARU! Kode: 1007, nama: PENDATANG "
                                       "BARU, alamat: BOGOR, PIN: 1234. Segera ganti PIN Anda. 2026-12-13 10:00:00",
                                       "pendatang@p2p|1|Daftar sendiri: kirim DAFTAR#Nama#Kota#PIN dari nomor/ID Anda",
                                       "pendatang@p2p|1|Daftarkan downline: REG#Kode#Nama#Alamat#NomorID#PINBaru#PIN "
                                       "Anda"));
    // The customer-service row keeps the question lower-cased. A bracketed suffix follows it,
    // which the LIKE pattern leaves open.
    EXPECT_EQ(count("custserv", "kode_reseller = '1007' AND keterangan LIKE 'k bagaimana cara daftar downline [%'"), 1u);
}

TEST_F(DemoAccountTest, DealerRegistersADownline) {
    // REG carries the new code, name, town, identity and two PINs. The expected row has DD0001 as
    // upline, level 3, group UMUM and the first PIN, 5151. The identity is stored lower-cased.
    msg("081200000002", "REG DX0001#AGEN BARU#CIREBON#AGENBARU@P2P#5151#2222");
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', kode_reseller, kode_upline, level, kode_kelompok, pin) FROM reseller "
                     "WHERE kode_reseller = 'DX0001'"),
              "DX0001|DD0001|3|UMUM|5151");
    EXPECT_EQ(count("hp_reseller", "kode_reseller = 'DX0001' AND hp = 'agenbaru@p2p'"), 1u);
}

} // namespace
} // namespace qovrel::test
