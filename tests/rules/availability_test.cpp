/*
 * Tests the availability rules checked before a purchase: CekSTS for product status,
 * JualProdukKelompok for group-restricted selling, OffLineProduk for time windows, and Kode_Produk
 * for building a code from a destination prefix. Each rule sends its refusal as a job_quenue reply
 * with kode_produk '-', read back by the sender's number. Every case deletes the queue first, so
 * it can assert a single reply or none. GroupRuleTest adds the on-switch, the Pesan8 template and
 * a fixed clock on top of the shared seed.
 */
#include "rules/availability.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

class AvailabilityTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        sql("INSERT INTO reseller (kode_reseller, nama_reseller, deposit, alamat, pin, status, level, kode_kelompok) "
            "VALUES ('R1', 'Ani', 25000, 'Kota Medan', '1234', 1, 1, 'GOLD');");
        // For CekSTS, status 1 is open, 2 is disturbed, and 0 and 3 are closed.
        sql("INSERT INTO produk (kode_produk, nama_produk, harga_jual, status, stok, tipe) VALUES "
            "('S10', 'Simpati 10rb', 10500, 1, '0', 0), ('S20', 'Simpati 20rb', 20500, 2, '0', 0), "
            "('S25', 'Simpati 25rb', 25500, 0, '0', 0), ('S50', 'Simpati 50rb', 50500, 3, '0', 0);");
    }

    std::vector<std::string> replies(const std::string& to) {
        std::vector<std::string> out;
        for (const Row& r : db.query("SELECT pesan FROM job_quenue WHERE kode_produk = '-' AND tujuan = ? ORDER BY id",
                                     {to}))
            out.push_back(r.text("pesan"));
        return out;
    }
};

TEST_F(AvailabilityTest, CekSTSOpensStatusOneAndUnknownProductsAndMarksTheOthers) {
    // The template uses every placeholder, so the expected reply shows how each is filled: price
    // 0, deposit and starting deposit 25,000 with a thousands separator, SN N/A, trxid 0000, an
    // empty trx, and terminal 5.
    sql("INSERT INTO configuration (kode, parsing, level) VALUES ('PembatalanTransaksi', "
        "'<produk>|<namaproduk>|<tujuan>|<harga>|<deposit>|<depositawal>|<sn>|<trxid>|<trx>|<terminal>|<datetime>', 2);");
    clock.set("2026-12-13 08:15:00");
    struct Case {
        const char* produk;
        bool open;
        const char* prefix;
    };
    // The unlisted XX1 passes like status 1, and status 3 gets the same CLOSE prefix as status 0.
    for (const Case& c : {Case{"S10", true, ""}, Case{"XX1", true, ""}, Case{"S20", false, "(PRODUK GANGGUAN) "},
                          Case{"S25", false, "(PRODUK CLOSE) "}, Case{"S50", false, "(PRODUK CLOSE) "}}) {
        SCOPED_TRACE(c.produk);
        sql("DELETE FROM job_quenue;");
        // True means the product is open; a closed product returns false and sends one reply.
        EXPECT_EQ(CekSTS(*ctx, "R1", "08111", c.produk, "0812555"), c.open);
        const auto sent = replies("08111");
        if (c.open) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], std::string(c.prefix) + c.produk + "|" + c.produk +
                                   "|0812555|0|25,000|25,000|N/A|0000||5|2026-12-13 08:15:00");
        }
    }
}

class GroupRuleTest : public AvailabilityTest {
protected:
    void SetUp() override {
        AvailabilityTest::SetUp();
        sql("INSERT INTO configuration (kode, parsing, level) VALUES "
            "('Aktifkan model transaksi berdasarkan kelompok anggota', '1', 2);");
        writeProgramFile("opcode.ini", "[Pesan]\r\nPesan8=Produk <kodeproduk> ke <tujuan> tidak untuk area <area> "
                                       "<datetime>\r\n");
        clock.set("2026-12-13 09:00:00");
    }
};

TEST_F(GroupRuleTest, RefusesWhatTheGroupDoesNotList) {
    // In the group, status 0 sells, status 1 refuses with Pesan8, and any other value (7 here)
    // refuses without a reply. S50 has no group row at all.
    sql("INSERT INTO kelompok (kode_kelompok, kode_produk, status) VALUES ('GOLD', 'S10', 0), ('GOLD', 'S20', 1), "
        "('GOLD', 'S25', 7);");
    const std::string pesan8 = "Produk S20 ke 0812 tidak untuk area Kota Medan 2026-12-13 09:00:00";
    struct Case {
        const char* produk;
        bool refused;
        std::string reply; // "" = no reply
    };
    for (const Case& c : {Case{"S10", false, ""}, Case{"S20", true, pesan8},
                          // not in the group at all: refused like status 1
                          Case{"S50", true, "Produk S50 ke 0812 tidak untuk area Kota Medan 2026-12-13 09:00:00"},
                          // neither 0 nor 1: stopped without a reply
                          Case{"S25", true, ""},
                          Case{"ZZ9", true,
                               "Kode Produk [ZZ9] GAGAL Untuk Tujuan 0812 Tidak ada dalam DAFTAR PRODUK, Coba Pakai "
                               "Produk/Nominal Lain 2026-12-13 09:00:00"}}) {
        SCOPED_TRACE(c.produk);
        sql("DELETE FROM job_quenue;");
        // True means refused.
        EXPECT_EQ(JualProdukKelompok(*ctx, "R1", "08111", c.produk, "0812"), c.refused);
        const auto sent = replies("08111");
        if (c.reply.empty()) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], c.reply);
        }
    }
    // Only S20 (logged as <1>) and S50 (logged as <NC><0>) write lines under "Terminal #5". The
    // silent S25 and the unknown ZZ9 write none there.
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("<S20><1>-JualProdukKelompok=> KDRS:<R1>, Number:<08111>, Produk:<S20>[0812] GAGAL!!!, "
                            "NB: jatah Produk dia Tdk tersedia di Kelompok"),
              std::string::npos);
    EXPECT_NE(lines[1].find("<NC><0>-JualProdukKelompok=>"), std::string::npos);
}

TEST_F(GroupRuleTest, AppliesOnlyWhenSwitchedOnAndToResellersWithALevel) {
    // S20 is not listed for the group: refused while the rule applies.
    EXPECT_TRUE(JualProdukKelompok(*ctx, "R1", "08111", "S20", "0812"));
    sql("UPDATE reseller SET level = 0 WHERE kode_reseller = 'R1';");
    EXPECT_FALSE(JualProdukKelompok(*ctx, "R1", "08111", "S20", "0812"));
    EXPECT_FALSE(JualProdukKelompok(*ctx, "NOBODY", "08111", "S20", "0812"));
    sql("UPDATE reseller SET level = 1 WHERE kode_reseller = 'R1';");
    sql("UPDATE configuration SET parsing = '0' WHERE kode = 'Aktifkan model transaksi berdasarkan kelompok anggota';");
    EXPECT_FALSE(JualProdukKelompok(*ctx, "R1", "08111", "S20", "0812"));
}

TEST_F(AvailabilityTest, OfflineWindowAcrossMidnight) {
    // A rule is a time window, "->", then product entries each ended by ';'. The lowercase "pln"
    // covers PLN20, so case does not matter.
    rt.timeOfflineProduk = "23:30s/d01:15->pln;cekpln;";
    struct Case {
        const char* time;
        const char* produk;
        std::string reply; // "" = not offline
    };
    const std::string tail = " CLOSE/OFFLINE, Antara Jam (23:30 s/d 01:15). OPEN Lagi Jam 01:15 @";
    // The number in parentheses is minutes. Before midnight the reply says "Sedang" with start
    // minus now (23:30 − 23:45 = −15). After midnight it says "Masih" with end minus now (01:15 −
    // 00:45 = 30). 01:15 is still offline and 01:16 is open; S10 and 100 match no entry.
    for (const Case& c : {Case{"2026-12-13 23:45:00", "PLN20", "(-15) Maaf TRX Produk PLN20.1234 Sedang" + tail},
                          Case{"2026-12-14 00:45:00", "PLN20", "(30) Maaf TRX Produk PLN20.1234 Masih" + tail},
                          Case{"2026-12-14 01:15:00", "PLN20", "(0) Maaf TRX Produk PLN20.1234 Masih" + tail},
                          Case{"2026-12-14 01:16:00", "PLN20", ""}, Case{"2026-12-13 12:00:00", "PLN20", ""},
                          Case{"2026-12-13 23:30:00", "CEKPLN", "(0) Maaf TRX Produk CEKPLN.1234 Sedang" + tail},
                          Case{"2026-12-13 23:45:00", "S10", ""}, Case{"2026-12-13 23:45:00", "100", ""}}) {
        SCOPED_TRACE(std::string(c.time) + " " + c.produk);
        sql("DELETE FROM job_quenue;");
        clock.set(c.time);
        EXPECT_EQ(OffLineProduk(*ctx, c.produk, "1234", "08111"), !c.reply.empty());
        const auto sent = replies("08111");
        if (c.reply.empty()) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], c.reply + c.time);
        }
    }
}

TEST_F(AvailabilityTest, OfflineWindowWithinOneDayAndTheDefaultRule) {
    struct Case {
        const char* rule;
        const char* time;
        bool offline;
    };
    // "[off]" before the entries disables the rule. In a same-day window, 08:00 and 16:30 are
    // inside, while 07:59, 17:01, 23:00 and 02:00 are outside.
    for (const Case& c : {Case{"23:30s/d01:15->[off]pln;cekpln;", "2026-12-13 23:45:00", false},
                          Case{"23:30s/d01:15->[off]pln;cekpln;", "2026-12-14 00:45:00", false},
                          Case{"08:00s/d17:00->pln;", "2026-12-13 07:59:00", false},
                          Case{"08:00s/d17:00->pln;", "2026-12-13 08:00:00", true},
                          Case{"08:00s/d17:00->pln;", "2026-12-13 16:30:00", true},
                          Case{"08:00s/d17:00->pln;", "2026-12-13 17:01:00", false},
                          Case{"08:00s/d17:00->pln;", "2026-12-13 23:00:00", false},
                          Case{"08:00s/d17:00->pln;", "2026-12-13 02:00:00", false}}) {
        SCOPED_TRACE(std::string(c.rule) + " " + c.time);
        sql("DELETE FROM job_quenue;");
        rt.timeOfflineProduk = c.rule;
        clock.set(c.time);
        EXPECT_EQ(OffLineProduk(*ctx, "PLN20", "1234", "08111"), c.offline);
        EXPECT_EQ(count("job_quenue"), c.offline ? 1u : 0u);
    }
    rt.timeOfflineProduk = "08:00s/d17:00->pln;";
    clock.set("2026-12-13 16:30:00");
    OffLineProduk(*ctx, "PLN20", "1234", "08111");
    // −510 is 08:00 minus 16:30, in minutes.
    EXPECT_EQ(replies("08111").back(), "(-510) Maaf TRX Produk PLN20.1234 Sedang CLOSE/OFFLINE, Antara Jam (08:00 s/d "
                                      "17:00). OPEN Lagi Jam 17:00 @2026-12-13 16:30:00");
}

TEST_F(AvailabilityTest, KodeProdukFromThePrefix) {
    sql("INSERT INTO tarsim_kode (hlr, kode) VALUES ('0812', 'S'), ('081234', 'SX');");
    // The code is the letter mapped to the given prefix followed by the nominal: 0812 gives S then
    // 10, and 081234 gives SX then 5. An unlisted prefix, including the quote-laden one, gives an
    // empty string.
    EXPECT_EQ(Kode_Produk(*ctx, "0812", "10"), "S10");
    EXPECT_EQ(Kode_Produk(*ctx, "081234", "5"), "SX5");
    EXPECT_EQ(Kode_Produk(*ctx, "0899", "10"), "");
    EXPECT_EQ(Kode_Produk(*ctx, "' OR '1'='1", "10"), "");
}

} // namespace
} // namespace qovrel::test
