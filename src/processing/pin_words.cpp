/*
 * Keeps log lines free of PINs. commandPinWords maps a command code and a word count to the PIN
 * positions, mirroring the indices that ProsesPerintah passes to its PIN test. maskWords replaces
 * the words at those positions. maskUnknownRequest masks by word length when the form is not
 * known.
 */
#include "processing/pin_words.h"

#include "foundation/text.h"

namespace qovrel {

std::vector<std::size_t> commandPinWords(const std::string& code, std::size_t n) {
    if (code == "CekHarga" || code == "TambahHPReseller" || code == "PemesananTiketDeposit" || code == "CekTransaksi")
        return {2};
    if (code == "SetStatusReseller") return {3};
    // The PIN is the last word, but only when there are more than two words.
    if (code == "UpdateHargaKelompok") return n > 2 ? std::vector<std::size_t>{n - 1} : std::vector<std::size_t>{};
    // The bill format places the PIN where the installation wants it: every item after the keyword
    // is hidden.
    if (code == "BayarTagihanPln") {
        std::vector<std::size_t> all;
        for (std::size_t i = 1; i < n; ++i) all.push_back(i);
        return all;
    }
    // This matches the dispatcher: the three-word delete form has its PIN at word 2, and every
    // other count has it at word 3.
    if (code == "GantiHPReseller") return {n == 3 ? std::size_t(2) : std::size_t(3)};
    if (code == "KonfirmasiTiketDeposit") return n > 1 ? std::vector<std::size_t>{n - 1} : std::vector<std::size_t>{};
    // The rebate cash-out and the promotion end with the PIN.
    if (code == "PostRebatPaketHarga" || code == "FiturPromoPribadi")
        return n > 1 ? std::vector<std::size_t>{n - 1} : std::vector<std::size_t>{};
    if (code == "CekDetailTransaksi") {
        if (n == 5) return {4};
        if (n == 4) return {3};
        return {};
    }
    if (code == "InfoReseller" || code == "SistemPoin") {
        if (n == 2) return {1};
        if (n == 3) return {2};
        return {};
    }
    if (code == "JualPoin") {
        if (n == 3) return {2};
        if (n == 4) return {3};
        return {};
    }
    return {};
}

std::string maskWords(const std::string& text, const std::vector<std::size_t>& positions) {
    // With no positions the text is returned untouched, without being split and joined again.
    if (positions.empty()) return text;
    std::vector<std::string> words = split(text, " ");
    for (std::size_t p : positions)
        if (p < words.size() && !words[p].empty()) words[p] = "***";
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Words are joined with single blanks, the same separator they were split at.
        if (i) out += " ";
        out += words[i];
    }
    return out;
}

std::string maskUnknownRequest(const std::string& text) {
    std::vector<std::size_t> positions;
    const std::vector<std::string> words = split(text, " ");
    for (std::size_t i = 1; i < words.size(); ++i)
        if (words[i].size() < 9) positions.push_back(i);
    return maskWords(text, positions);
}

} // namespace qovrel
