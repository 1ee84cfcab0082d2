// Account commands from link texts, through the qovrel program over --link stdio.
#include "stdio_fixture.h"

#include <algorithm>

namespace qovrel::test {
namespace {

TEST_F(StdioTest, NewcomerRegistersAndReadsItsHistory) {
    sql("INSERT INTO configuration (kode, parsing, level, katakunci, biaya) VALUES "
        "('RegistrasiReseller', 'DAFTAR.<namareseller>.<alamat>.<pin>', 0, '', 0), "
        "('BalasanDaftar', 'Selamat datang <reseller>, PIN <pin>', 2, '', 0), "
        "('CekDetailTransaksi', 'DETAIL.<kodereseller>.<interval>.<kode>.<pin>', 1, '', 0);");
    // The code the newcomer will get (the first of an empty table) already has a transaction today.
    sql("INSERT INTO transaksi_ (kode_transaksi, datetime_transaksi, kode_produk, tujuan, kode_reseller, harga_beli, "
        "status) VALUES ('1', NOW(), 'S10', '081234567890', '1001', 10500, 1);");
    peer("pendatang");
    const QovrelRun r = run({"DAFTAR#Budi#Bandung#4321", "DETAIL 0 trx"});
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', kode_reseller, nama_reseller, alamat, pin) FROM reseller"),
              "1001|BUDI|BANDUNG|4321");
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', kode_reseller, hp) FROM hp_reseller"), "1001|pendatang@p2p");
    // The registration text is acknowledged (its first word is no keyword until the reader splits
    // it at "#"); the history query is not.
    ASSERT_EQ(r.sent.size(), 3u) << ::testing::PrintToString(r.sent);
    EXPECT_EQ(r.sent[0].rfind("Yth:NC, NC Pesan DAFTAR#Budi#Bandung#4321 di terima", 0), 0u) << r.sent[0];
    EXPECT_EQ(r.sent[1], "Selamat datang 1001 BUDI, PIN 4321");
    const std::string today = scalar("SELECT DATE_FORMAT(NOW(), '%d-%m-%Y')");
    EXPECT_EQ(r.sent[2], "1001(1)" + today + "@ S10=081234567890");
    EXPECT_EQ(count("outbox", "tujuan = 'pendatang@p2p' AND status = 1 AND terminal = 5"), 2u);
}

TEST_F(StdioTest, ComplaintIsStoredAndAnsweredFromTheCannedAnswers) {
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    peer("agen5");
    // Canned answers on; link identities are served by this terminal (media 5: the link).
    setting("ar_sql", "Settings", "AutoRespon", "1");
    setting("ar_sql", "Tarsim Media", "ValueTerminal #5", "5");
    setting("ar_sql", "Settings", "Ip", "10.1.2.3");
    sql("INSERT INTO balasan (jenis, katakunci, balasan) VALUES ('CS', 'gagal', 'Dana kembali otomatis, lihat <localhost>');");
    const QovrelRun r = run({"K trx saya gagal"});
    EXPECT_EQ(count("custserv", "kode_reseller = 'R5' AND hp_reseller = 'agen5@p2p' AND keterangan LIKE "
                                "'k trx saya gagal [Tgl Complain=%]Di Terminal #5'"),
              1u);
    EXPECT_NE(std::find(r.sent.begin(), r.sent.end(), "Dana kembali otomatis, lihat 10.1.2.3"), r.sent.end())
        << ::testing::PrintToString(r.sent) << r.console;
}

} // namespace
} // namespace qovrel::test
