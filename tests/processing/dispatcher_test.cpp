/*
 * Tests how incoming messages are dispatched to command handlers, using MessageTest. In that
 * fixture, msg(code, identity, text) feeds one message, and handlerCalls() lists the fake
 * handlers' calls as "Name|arg|...". replies(), logLines(), count() and scalar() read back the
 * queued replies, log and tables. A table of keywords checks which words and PINs reach each
 * handler; further tests cover the wrong-format reply, splitting a long price list and charging
 * its fee, refusing a dashed group price, deleting identities with GANTIHP, the DETAIL usage text
 * and failure logging with the PIN masked. services.failIn names the handler that should fail.
 */
#include "message_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qovrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using DispatcherTest = MessageTest;

TEST_F(DispatcherTest, WordsAndPinWordsOfEachCommand) {
    struct Case {
        const char* text;
        const char* call; // expected handler calls joined by " / ", "" for none
    };
    // In this table 1234 is accepted as the PIN and 9999 gets no call. DETAIL works without a PIN,
    // defaulting to the sender R1, interval 0 and "trx". POIN and JUALPOIN default to "NC" when no
    // number is given. BKOK and BKBATAL take no PIN, and the lower-case "promo" is passed on as
    // PROMO.
    const Case cases[] = {
        {"UH S10 5000 1234", "SetHarga|R1|ani@p2p|UH S10 5000 1234|5"},
        {"SS R3 0 1234", "UbahStatusReseller|ani@p2p|R3|0|5"},
        {"SS R3 0 9999", ""},
        {"REG Citra#Medan#1234", "RegistrasiResellerAdmin|R1|ani@p2p|REG Citra#Medan#1234|5"},
        {"DAFTAR Tamu", "RegistrasiReseller|ani@p2p|DAFTAR Tamu"},
        {"TAMBAHHP 0813 1234", "TambahHP|R1|ani@p2p|0813"},
        {"GANTIHP 0812111 0813 1234", "GantiHP|R1|ani@p2p|0812111|0813"},
        {"TIKET 50000 1234", "PesanTiketDeposit|R1|ani@p2p|50000"},
        {"KONF 50000 BCA 1234", "KonfirmasiTiketGagal|R1|ani@p2p|BCA|50000"},
        {"DETAIL R3 1 saldo 1234", "CekDetailTransaksi|ani@p2p|R3|1|saldo"},
        {"DETAIL 1 saldo 1234", "CekDetailTransaksi|ani@p2p|R1|1|saldo"},
        {"DETAIL 1 saldo", "CekDetailTransaksi|ani@p2p|R1|1|saldo"},
        {"DETAIL 2", "CekDetailTransaksi|ani@p2p|R1|2|trx"},
        {"DETAIL", "CekDetailTransaksi|ani@p2p|R1|0|trx"},
        {"DETAIL R3 1 saldo 9999", ""},
        {"BAYAR 5311 0812 1234", "BayarTagihanPLN|R1|ani@p2p|BAYAR 5311 0812 1234|5"},
        {"CEKTRX 0812 1234", "CariTransaksiTujuan|ani@p2p|R1|CEKTRX 0812 1234"},
        {"REBAT 1234", "PencairanRebat|ani@p2p|R1|REBAT 1234"},
        {"promo 1234", "FiturPromo|ani@p2p|R1|promo 1234|PROMO"},
        {"BKOK 777", "SmsBukopinOK|R1|ani@p2p|777|5"},
        {"BKBATAL 777", "SmsBukopinBATAL|R1|ani@p2p|777"},
        {"INFO 1234", "TampilInfoReseller|R1|ani@p2p|5"},
        {"INFO R3 1234", "TampilInfoReseller|R3|ani@p2p|5"},
        {"INFO R3 x 1234", ""},
        {"POIN 1234", "SistemPoin|ani@p2p|R1|NC"},
        {"POIN 30 1234", "SistemPoin|ani@p2p|R1|30"},
        {"POIN", ""},
        {"JUALPOIN 0856 1234", "JualPoin|ani@p2p|R1|0856|NC"},
        {"JUALPOIN 30 0856 1234", "JualPoin|ani@p2p|R1|0856|30"},
        {"JUALPOIN 1234", ""},
    };
    // Calls are cleared per case, so each case sees only its own handler calls.
    for (const Case& c : cases) {
        clearCalls();
        msg("R1", "ani@p2p", c.text);
        if (*c.call)
            EXPECT_THAT(handlerCalls(), ElementsAre(c.call)) << c.text;
        else
            EXPECT_THAT(handlerCalls(), IsEmpty()) << c.text;
    }
    // Every one of them is recorded in the inbox under its command code.
    EXPECT_EQ(count("inbox"), std::size(cases));
    // All three JUALPOIN messages are stored with the sender written as "<code>@<identity>", here
    // R1@ani@p2p.
    EXPECT_EQ(count("inbox", "trxid = 'JualPoin' AND pengirim = 'R1@ani@p2p' AND kdrs = 'R1'"), 3u);
    // None of these messages logs a failure on terminal 5.
    EXPECT_TRUE(logLines("Terminal #5").empty());
}

TEST_F(DispatcherTest, UnknownKeywordGetsWrongFormatTextWithoutAnyPin) {
    // A PIN change just before must not leak into the template's "<pin>".
    msg("R3", "citra@p2p", "GP 8888 4321");
    msg("R1", "ani@p2p", "HALO");
    // The double space before the timestamp is where the template's PIN field comes out empty.
    EXPECT_THAT(replies("ani@p2p"), ElementsAre("NC Format salah  2026-12-13 10:00:00"));
    EXPECT_EQ(scalar("SELECT trxid FROM inbox WHERE pengirim = 'R1@ani@p2p'"), "NC");
}

TEST_F(DispatcherTest, LongPriceListIsSentInTwoPartsAndTheFeeCharged) {
    // 161 characters go out as a 160-character part and a 1-character part. The deposit drops from
    // 10000, the value left when no list is sent, to 9900.
    services.priceList = std::string(160, 'a') + "b";
    msg("R1", "ani@p2p", "HARGA S 1234");
    EXPECT_THAT(handlerCalls(), ElementsAre("CekHarga2|R1|S"));
    EXPECT_THAT(replies("ani@p2p"), ElementsAre(std::string(160, 'a'), "b"));
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'"), "9900");

    clearCalls();
    services.priceList = std::string(160, 'c');
    // Exactly 160 characters make a single part, so the reply total grows from 2 to 3.
    msg("R1", "ani@p2p", "HARGA S 1234");
    EXPECT_EQ(replies("ani@p2p").size(), 3u);
}

TEST_F(DispatcherTest, PriceListSplitKeepsMultiByteCharactersWhole) {
    // 159 'a' plus two two-byte characters: the split falls after 160 characters, not 160 bytes,
    // so no character is cut in half.
    services.priceList = std::string(159, 'a') + "\xC3\xA9\xC3\xA9";
    msg("R1", "ani@p2p", "HARGA S 1234");
    EXPECT_THAT(replies("ani@p2p"), ElementsAre(std::string(159, 'a') + "\xC3\xA9", "\xC3\xA9"));
}

TEST_F(DispatcherTest, PriceListWithWrongPinOrNoPriceListSendsNoList) {
    msg("R1", "ani@p2p", "HARGA S 9999");
    EXPECT_THAT(handlerCalls(), IsEmpty());
    // A correct PIN on a terminal without a price list still calls no handler, replies "PIN salah"
    // and charges nothing.
    msg("R1", "ani@p2p", "HARGA S 1234"); // no price list on this terminal
    EXPECT_THAT(replies("ani@p2p"), ElementsAre("PIN salah"));
    EXPECT_EQ(scalar("SELECT deposit FROM reseller WHERE kode_reseller = 'R1'"), "10000");
}

TEST_F(DispatcherTest, GroupPriceWithDashIsRefusedWithoutPinTest) {
    // The dash in the price is refused even though 9999 is not the PIN, and no handler is called.
    msg("R1", "ani@p2p", "UH S10 -5000 9999");
    EXPECT_THAT(handlerCalls(), IsEmpty());
    EXPECT_THAT(replies("ani@p2p"), ElementsAre("Update Harga Kelompok Tidak Di ijinkan 2026-12-13 10:00:00"));
}

TEST_F(DispatcherTest, DeletingAnIdentity) {
    // Adds a second identity to R1 so that it can be deleted.
    sql("INSERT INTO hp_reseller (kode_reseller, hp, challenge) VALUES ('R1', '0857222', '');");
    msg("R1", "ani@p2p", "GANTIHP 0857222 1234");
    EXPECT_EQ(count("hp_reseller", "hp = '0857222'"), 0u);

    // The sender's own identity, given with a leading "0" while the sender holds the rest.
    msg("R1", "+62812111", "GANTIHP 0812111 1234");
    EXPECT_EQ(count("hp_reseller", "hp = '0812111'"), 1u);

    // 0899 belongs to nobody and gets the "Tidak Ada" reply.
    msg("R1", "ani@p2p", "GANTIHP 0899 1234");
    // The sender's own identity as the reader hands it on (upper-cased).
    msg("R1", "ani@p2p", "GANTIHP ANI@P2P 1234");
    EXPECT_EQ(count("hp_reseller", "hp = 'ani@p2p'"), 1u);
    // Another reseller's identity stays where it is.
    msg("R1", "ani@p2p", "GANTIHP citra@p2p 1234");
    EXPECT_EQ(count("hp_reseller", "hp = 'citra@p2p'"), 1u);

    EXPECT_THAT(replies("ani@p2p"),
                ElementsAre("Permintaan DELETE id/Number:0857222 Berhasil. 2026-12-13 10:00:00",
                            "Maaf No/id 0899 Tidak Ada di dalam daftar Coba di Koreksi lg",
                            "Permintaan DETELE Number ANI@P2P Ditolak, Nomer Sendiri tidak bisa di Execute",
                            "Maaf No/id citra@p2p Tidak Ada di dalam daftar Coba di Koreksi lg"));
    EXPECT_THAT(replies("+62812111"),
                ElementsAre("Permintaan DETELE Number 0812111 Ditolak, Nomer Sendiri tidak bisa di Execute"));
}

TEST_F(DispatcherTest, DetailWithTooManyWordsShowsTheFormat) {
    // Five words after DETAIL are too many, so the usage text is sent instead of a call.
    msg("R1", "ani@p2p", "DETAIL a b c d e");
    EXPECT_THAT(handlerCalls(), IsEmpty());
    EXPECT_THAT(replies("ani@p2p"), ElementsAre("Format Tidak Benar, Ex= DETAIL.<KodeReseller>.<Interval>.<Kode>.<Pin> "
                                                "\r\nContoh = DETAIL.Tarsim001.0.Saldo.7391 \r\nAtau = "
                                                "DETAIL.Tarsim001.0.trx.7391"));
}

TEST_F(DispatcherTest, FailureIsLoggedWithPinHiddenAndTheRequestStillRecorded) {
    // Each of the four messages fails in its own way and leaves one log line on terminal 5, with
    // the PIN word replaced by ***. All four are still recorded in the inbox, and no reply is
    // queued.
    services.failIn = "CekHarga2";
    msg("R1", "ani@p2p", "HARGA S 1234");
    msg("R1", "ani@p2p", "HARGA");         // a missing word
    msg("R1", "ani@p2p", "SS R3 abc 1234"); // a status that is no number
    msg("R1", "ani@p2p", "TIKET 5x 1234");  // an amount that is no number
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[0], HasSubstr("CekHarga, R1 ani@p2p PROSES MASUK LAIN LAIN HARGA S *** gagal"));
    EXPECT_THAT(lines[1], HasSubstr("CekHarga, R1 ani@p2p PROSES MASUK LAIN LAIN HARGA "));
    EXPECT_THAT(lines[2], HasSubstr("SetStatusReseller, R1 ani@p2p PROSES MASUK LAIN LAIN SS R3 abc *** "));
    EXPECT_THAT(lines[3], HasSubstr("PemesananTiketDeposit, R1 ani@p2p PROSES MASUK LAIN LAIN TIKET 5x *** "));
    for (const auto& line : lines) EXPECT_EQ(line.find("1234"), std::string::npos) << line;
    EXPECT_EQ(count("inbox"), 4u);
    EXPECT_EQ(count("job_quenue"), 0u);
}

TEST_F(DispatcherTest, BillAndGroupPriceFailuresHideThePin) {
    // For BAYAR every word after the keyword is masked; for UH only the last word is masked.
    services.failIn = "BayarTagihanPLN";
    msg("R1", "ani@p2p", "BAYAR PLNB 532100001234 150000 1234");
    services.failIn = "SetHarga";
    msg("R1", "ani@p2p", "UH 10 20 1234");
    const auto lines = logLines("Terminal #5");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("BayarTagihanPln, R1 ani@p2p PROSES MASUK LAIN LAIN BAYAR *** *** *** *** gagal"));
    EXPECT_THAT(lines[1], HasSubstr("UpdateHargaKelompok, R1 ani@p2p PROSES MASUK LAIN LAIN UH 10 20 *** gagal"));
}

} // namespace
} // namespace qovrel::test
