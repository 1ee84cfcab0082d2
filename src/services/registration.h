#pragma once

#include "foundation/context.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qovrel {

// Registration of new resellers: by the newcomer from its own identity, or by an upline for a
// downline. The reseller row and its first identity are written in one transaction; a code that
// a competing registration took in between is replaced by the next one.

// The next code of the "100" series: "100" + (the newest reseller id + 1); "1001" for the first.
std::string KodeBaru(Context& ctx);
// Number of resellers whose upline is `code`.
std::int64_t JumlahDownline(Context& ctx, const std::string& code);
// The reseller's row as eleven values joined by ";" (kode_reseller, nama_reseller, deposit, alamat,
// pin, status, manual, terminal, kode_upline, level, kode_kelompok), or the column-name text
// when there is no row.
std::string GetDataReseller(Context& ctx, const std::string& code);
// The code after the upline's newest downline (its letters + "0" + its number + 1); a code of the
// "100" series when the downline has no letters or the candidate already has an identity.
std::string KodeDownlineBaru(Context& ctx, const std::string& upline);

// The newcomer's place under the existing reseller `code`: on return code, level, group and upline
// describe it, the newcomer's rebate row is written, and the text for the upline is returned
// (to be sent once the registration is committed).
std::string JadikanDownline(Context& ctx, std::string& code, std::int64_t& level, std::string& group,
                            std::string& upline, const std::string& address);

// Writers of the two rows (the caller holds the transaction).
void SimpanReseller(Context& ctx, const std::string& code, const std::string& name, const std::string& address,
                    const std::string& pin, const std::string& upline, std::int64_t level, const std::string& group);
void SimpanHP(Context& ctx, const std::string& code, const std::string& identity, const std::string& challenge,
              const std::string& opr);

// Self-registration from the identity `number` with the whole message. A message with fewer
// fields than the format names throws (the caller logs it); so does a database failure.
void RegistrasiReseller(Context& ctx, const std::string& number, const std::string& text);

// The steps of an upline's registration that other command families provide; an empty one is
// skipped with one log line.
struct RegistrasiAdminSteps {
    // (upline code, upline identity, "UP <code> <rebate> <pin>", terminal)
    std::function<void(const std::string&, const std::string&, const std::string&, int)> setHarga;
    // (upline code, upline identity, new code, amount, terminal)
    std::function<void(const std::string&, const std::string&, const std::string&, const std::string&, int)>
        tambahDeposit;
};

// Registration of a downline by its upline `member` (identity `number`), PIN tested here. A
// message that does not fit the format gets the "Format Salah Ex:" reply and an inbox row; a
// database failure propagates.
void RegistrasiResellerAdmin(Context& ctx, const std::string& member, const std::string& number,
                             const std::string& text, int terminal, const RegistrasiAdminSteps& steps);

} // namespace qovrel
