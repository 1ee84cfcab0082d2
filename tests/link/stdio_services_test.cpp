// Account services answered from a link text, through the program's standard input: a price
// list and an electricity token.
#include "stdio_fixture.h"

#include <algorithm>

namespace qovrel::test {
namespace {

TEST_F(StdioTest, PriceListAndTokenFromTheLink) {
    reseller("R5", "Agen Lima", 150000, "agen5@p2p");
    peer("agen5");
    sql("INSERT INTO configuration (kode, parsing, level, biaya) VALUES ('CekHarga', 'HARGA.<kode>.<pin>', 1, 0), "
        "('BalasanCekStok', 'Daftar harga', 2, 25), ('LastTRXID', '700', 2, 0);\n"
        "INSERT INTO terminal (terminal, modul, status) VALUES (3, 'GSM', 1);\n"
        "INSERT INTO produk (kode_produk, harga_jual, kode_opr, tipe) VALUES ('S5', 5600, 'S', 0), "
        "('S10', 10600, 'S', 0), ('PLN20', 20700, 'PLN', 1);\n"
        "INSERT INTO kelompok (kode_kelompok, kode_produk, status, harga_master, harga_dealer, harga) VALUES "
        "('UMUM', 'S5', 0, 5300, 5400, 5500), ('UMUM', 'S10', 0, 10300, 10400, 10500), "
        "('UMUM', 'PLN20', 0, 20400, 20500, 20600);\n"
        "INSERT INTO parsing (kode_produk, terminal, active, prioritas, harga_jual, cmd, target) VALUES "
        "('S5', 3, 1, 1, 5450, '*1*<tujuan>#', ''), ('S10', 3, 1, 1, 10450, '*1*<tujuan>#', ''), "
        "('PLN20', 3, 1, 1, 20900, 'PLN20.<idpelanggan>.<nohppelanggan>', 'pusat');");
    const QovrelRun r = run({"harga.s.1234", "12345678901 20 081234567890 1234"});

    EXPECT_NE(std::find(r.sent.begin(), r.sent.end(), "S5=5500;S10=10500"), r.sent.end()) << r.console;
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R5'"), "149975");
    EXPECT_EQ(scalar("SELECT CONCAT_WS('|', kode_produk, tujuan, pesan, kode_reseller, hp_reseller, terminal, trx_id) "
                     "FROM job_quenue WHERE kode_produk <> '-'"),
              "PLN20|12345678901|PLN20.12345678901.081234567890@pusat|R5|agen5@p2p|3|701#5#0")
        << r.console;
    EXPECT_EQ(count("inbox", "kdrs = 'R5' AND pesan = '12345678901 20 081234567890 1234' AND line_out = 3"), 1u);
    EXPECT_EQ(count("e2e_queue", "msisdn = '12345678901' AND trx_id = '081234567890' AND terminal = 0"), 1u);
}

} // namespace
} // namespace qovrel::test
