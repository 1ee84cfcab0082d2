/*
 * Reads and updates per-reseller columns of `reseller_log`: the request counter `hit`, the credit
 * allowance, and the promotion fee and text. tambahHit and setPesanPromo are upserts that create
 * the reseller's row if it is missing, while setHit and resetHit change only an existing row.
 */
#include "foundation/gateways/reseller_log_table.h"

namespace qovrel {

std::optional<std::string> ResellerLogTable::depositKredit(const std::string& kodeReseller) {
    return db_.query("SELECT deposit_kredit FROM reseller_log WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .optionalText("deposit_kredit");
}

std::optional<std::string> ResellerLogTable::hit(const std::string& kodeReseller) {
    return db_.query("SELECT hit FROM reseller_log WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .optionalText("hit");
}

std::optional<std::string> ResellerLogTable::hitForUpdate(const std::string& kodeReseller) {
    return db_.query("SELECT hit FROM reseller_log WHERE kode_reseller = ? LIMIT 1 FOR UPDATE", {kodeReseller})
        .optionalText("hit");
}

std::uint64_t ResellerLogTable::setHit(const std::string& kodeReseller, std::int64_t hit) {
    return db_.execute("UPDATE reseller_log SET hit = ? WHERE kode_reseller = ?",
                       {static_cast<long long>(hit), kodeReseller});
}

std::uint64_t ResellerLogTable::resetHit(const std::string& kodeReseller) {
    return db_.execute("UPDATE reseller_log SET pesan_terakhir = 'Reset Done', hit = '0' WHERE kode_reseller = ?",
                       {kodeReseller});
}

void ResellerLogTable::tambahHit(const std::string& kodeReseller, std::int64_t hit) {
    // ON DUPLICATE KEY merges only when kode_reseller is a unique key. Example: with no row,
    // tambahHit(5) inserts hit 5, and a later tambahHit(3) makes it 8. The amount is bound twice
    // because placeholders are positional.
    db_.execute("INSERT INTO reseller_log (kode_reseller, hit) VALUES (?, ?) ON DUPLICATE KEY UPDATE hit = hit + ?",
                {kodeReseller, static_cast<long long>(hit), static_cast<long long>(hit)});
}

std::optional<std::string> ResellerLogTable::biaya(const std::string& kodeReseller) {
    return db_.query("SELECT biaya FROM reseller_log WHERE kode_reseller = ? LIMIT 1", {kodeReseller})
        .optionalText("biaya");
}

void ResellerLogTable::setPesanPromo(const std::string& kodeReseller, const std::string& pesan) {
    // Same upsert shape as tambahHit: pesan is bound once for the insert and once for the update.
    db_.execute("INSERT INTO reseller_log (kode_reseller, pesan_promo) VALUES (?, ?) "
                "ON DUPLICATE KEY UPDATE pesan_promo = ?",
                {kodeReseller, pesan, pesan});
}

} // namespace qovrel
