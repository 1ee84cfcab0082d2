/*
 * Reads the terminal's settings from the configuration table on ctx.db through ConfigurationTable.
 * getConfig loads the keyword table from every row, and Balasan looks up one row's text;
 * GGantiPin, TerminalCenterSebagaiSender and BalasanAngka are all built on Balasan. Read failures
 * never leave these functions: getConfig logs them, InformasiUmum sends them to the monitor, and
 * Balasan turns them into an empty text.
 */
#include "foundation/config_values.h"

#include "foundation/gateways/configuration_table.h"
#include "foundation/text.h"

#include <array>
#include <string_view>

namespace qovrel {

namespace {

// Numeric settings that share the table but are never command keywords.
constexpr std::array<std::string_view, 7> kNumericSettings = {
    "LimitTransaksiStok", "isDataOptimizer", "TimingJawabanMenunggu", "LimitDepositDealer",
    "NilaiPerPoin",       "LevelPoinYangBisaCair", "PeringatanLimitDeposit"};

// A linear, case-sensitive match against the seven names above, so "limittransaksistok" is not
// skipped.
bool isNumericSetting(const std::string& kode) {
    for (auto name : kNumericSettings)
        if (kode == name) return true;
    return false;
}

// Returns the text before the first ".". For example, "GANTI.PIN.BARU" gives "GANTI".
std::string firstWord(const std::string& format) { return split(format, ".").front(); }

} // namespace

// If the rows cannot be read, the failure is logged and the keyword table keeps what it had. If
// one row is rejected, only that row is logged and the rest are still added.
void getConfig(Context& ctx) {
    std::vector<std::pair<std::string, std::string>> rows;
    try {
        rows = ConfigurationTable(ctx.db).keywordRows();
    } catch (const std::exception& e) {
        ctx.log(std::string("getConfig @") + e.what());
        return;
    }
    for (const auto& [kode, parsing] : rows) {
        if (isNumericSetting(kode)) continue;
        const std::string keyword = firstWord(parsing);
        try {
            ctx.keywords.TambahKataKunci(kode, keyword);
        } catch (const std::exception& e) {
            ctx.log("addConfig " + kode + ", " + keyword + " @" + e.what());
        }
    }
}

// An absent row and a failed query both give "", so callers cannot tell them apart.
std::string Balasan(Context& ctx, const std::string& kode) {
    try {
        return ConfigurationTable(ctx.db).parsing(kode).value_or(std::string());
    } catch (const std::exception&) {
        return {};
    }
}

std::string GGantiPin(Context& ctx) { return firstWord(Balasan(ctx, "GantiPin")); }

void InformasiUmum(Context& ctx) {
    try {
        if (auto text = ConfigurationTable(ctx.db).informasiUmum()) ctx.rt.informasiUmum = *text;
    } catch (const std::exception& e) {
        // This failure goes to the monitor, not to the log, and the old text stays in the runtime.
        ctx.monitor.KirimData("Terminal #" + std::to_string(ctx.rt.NomorTerminal) + " BroadCase " + e.what());
    }
}

bool TerminalCenterSebagaiSender(Context& ctx) {
    // Only the exact text "1" counts once outer spaces are trimmed: " 1 " is true, but "01" and
    // "yes" are false.
    return trim(Balasan(ctx, "Terminal Center sebagai Sender")) == "1";
}

long long BalasanAngka(Context& ctx, const std::string& kode) { return leadingNumber(Balasan(ctx, kode)); }

} // namespace qovrel
