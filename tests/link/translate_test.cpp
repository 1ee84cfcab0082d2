/*
 * Checks how the bridge rewrites an incoming request. The first word's digits and the letters
 * after them become the product, which is placed after the first argument. The middle words are
 * then swapped in pairs, while some word counts and keywords pass through unchanged. A
 * configuration switch turns the rewrite off and queues a reply to the sender. It also checks that
 * load reads settings from the settings store, opcode.ini and the configuration table, and that
 * received text is cleaned in a fixed order.
 */
#include "bridge_fixture.h"

namespace qovrel::test {
namespace {

TEST_F(BridgeTest, TranslatesMultiComboRequests) {
    sql("INSERT INTO produk (kode_produk, nama_produk) VALUES ('XL10', 'XL 10rb');");
    Bridge& b = makeBridge();
    b.load();
    struct Case {
        const char* text;
        const char* expected;
    };
    // Traced for n = 4 words after the first: w1 comes first, then the product 10, then w3 w2
    // swapped, then w4, which keeps its place. With n = 3 there is one middle word, so nothing is
    // swapped. Every result is upper-cased.
    const Case cases[] = {
        {"xl10 0812 1234 1234", "0812 XL10 1234"},         // a product code stays; equal last words end after w2
        {"ab10 0812 1234 5678", "0812 10 1234 5678"},      // otherwise digits and letters after them
        {"ab10x 0812 1234", "0812 10X 1234"},              // n = 2
        {"ab10 w1 w2 w3 w4", "W1 10 W3 W2 W4"},            // n = 4: pairs swapped
        {"ab10 a b c d e f", "A 10 C B E D F"},            // n = 6
        {"ab10 a b c d e f g h i j", "A 10 C B E D G F I H J"},
        {"ab10 a b c d e", "AB10 A B C D E"},              // n = 5 is not a multi-combo count
        {"ab10 a", "AB10 A"},                              // n = 1
        {"abcdefghij a b c", "ABCDEFGHIJ A B C"},          // first word of ten characters
        {"abcdefghi a b c", "A  B C"},                     // nine characters, no digits: empty product
        {"isi a b c", "ISI A B C"},
        {"stok a b c", "STOK A B C"},
        {"m a b c", "M A B C"},
        {"k a b c", "K A B C"},
        {"tarsim a b c", "TARSIM A B C"},
        {"saldo a b c", "SALDO A B C"},                    // a keyword
        {"ab10  a b", " 10 A B"},                          // an empty word between two blanks counts
    };
    // A request that is not rewritten still comes back upper-cased with its blanks kept.
    for (const Case& c : cases) EXPECT_EQ(b.TranslateTrx(c.text, "agen@p2p"), c.expected) << c.text;
}

TEST_F(BridgeTest, MultiComboOffQueuesTheReply) {
    // The value '1' of this row becomes TrxMultiOff = 1 at load.
    sql("INSERT INTO configuration (kode, parsing, level) VALUES ('Matikan transaksi multi combo', '1', 2);");
    Bridge& b = makeBridge();
    b.load();
    EXPECT_EQ(b.rt().TrxMultiOff, 1);
    // Four words after the first are refused with an empty result, and a reply to the sender is
    // queued on terminal 5.
    EXPECT_EQ(b.TranslateTrx("ab10 a b c d", "agen@p2p"), "");
    EXPECT_EQ(scalar("SELECT CONCAT(tujuan, '|', pesan, '|', terminal) FROM job_quenue"),
              "agen@p2p|Maaf Transaksi multi combo Sedang OFF(Gangguan), Coba Transaksi Seperti Biasanya|5");
    // Pairs of two words still translate.
    EXPECT_EQ(b.TranslateTrx("ab10 a b c", "agen@p2p"), "A 10 B C");
}

TEST_F(BridgeTest, SettingsLoaderReadsItsTable) {
    QtSettingsStore store;
    store.save("Tarsim 2018", "Qovrel Setting", "Qovrel Center PeerName #5", "mitra");
    store.save("ar_sql", "Rebat", "Prioritas", "2");
    store.save("Tarsim", "Setting", "LimitDeposit", "250000");
    // Prioritas=1|2|3 counts as three items, and the blanks around the ReplayQovrel value are
    // dropped.
    writeProgramFile("opcode.ini", "[Reseller]\r\nPrioritas=1|2|3\r\n[ReplayQovrel]\r\nvalue= 2/agen@p2p \r\n");
    sql("INSERT INTO configuration (kode, parsing, level) VALUES ('ByPass HP Verification - On Your Own Risk', '1', 2);");
    Bridge& b = makeBridge();
    b.load();
    EXPECT_EQ(b.peerName(), "mitra");
    EXPECT_EQ(b.userName(), "Ymwhwd_Gwrz");
    EXPECT_EQ(b.serverHost(), "NC");
    EXPECT_EQ(b.rt().rebatPrioritas, 2);
    EXPECT_EQ(b.rt().LimitDeposit, 250000);
    EXPECT_EQ(b.rt().resellerPrioritasItems, 3);
    EXPECT_EQ(b.rt().replayQovrel[0], "2/agen@p2p");
    EXPECT_EQ(b.rt().bypassHPVerification, 1);
    EXPECT_EQ(b.caption().toStdString(), "[Test] 5 -> --- Tidak Ada ---");
    EXPECT_TRUE(std::filesystem::exists(home / "log" / "Terminal #5.log"));
    EXPECT_EQ(util->ReadINI("log/Set.log", "Test", "1"), "Terminal #5");
    // The store is a file that outlives this test, so the values set at the top are replaced
    // before it ends.
    store.save("Tarsim 2018", "Qovrel Setting", "Qovrel Center PeerName #5", "Tarsim");
    store.save("ar_sql", "Rebat", "Prioritas", "1");
    store.save("Tarsim", "Setting", "LimitDeposit", "0");
}

} // namespace
} // namespace qovrel::test

namespace qovrel {
namespace {

// The cases show that the steps run in a fixed order. "a, b" keeps two blanks, so commas become
// blanks after double blanks are collapsed, and "a    b" keeps two, so that collapse runs once
// over the text. A dot next to one blank merges with it, and quotes become backquotes.
TEST(ReceivedText, IsCleanedInOrder) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a. b", "a b"},   {"a .b", "a b"},   {"a.b", "a b"},   {"a . b", "a  b"}, {"a;b", "a b"},
        {"a,b", "a b"},    {"a, b", "a  b"},  {"a*b", "a b"},   {"it's", "it`s"},  {"<font>hi</font> x", "hi x"},
        {"a  b", "a b"},   {"a    b", "a  b"}, {"  S10.0812.1234  ", "S10 0812 1234"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanReceivedText(c.in), c.out) << c.in;
}

} // namespace
} // namespace qovrel
