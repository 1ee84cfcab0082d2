#pragma once

#include "foundation/request_trace.h"

#include <cstdint>
#include <string>

namespace qovrel {

// Process-wide values: who this terminal is and the switches the settings loader sets at
// start. Defaults are those of a terminal whose settings were never saved.
struct Runtime {
    // From the command line.
    int NomorTerminal = 0;        // 16-bit terminal number
    std::string TerminalName;     // "Terminal #" + number
    int TerminalIndex = 0;        // key in the terminal register and monitor datagrams
    std::string label;            // label of the launching application

    // Per-user settings.
    std::string centerSender = "--- Tidak Ada ---"; // separate sender terminal of this one
    bool filter = false;
    std::string timeOfflineProduk = "23:30s/d01:15->[off]pln;cekpln;";
    int autoRespon = 0;
    bool mnDebugApi = false;
    std::string autoAlih = "0";
    int namaUpline = 0;
    std::string hpAdmin;
    int loginPrioritas = 0;       // job text layout of the delivery
    int rebatPrioritas = 1;       // terminal routing
    int setQueue = 0;             // duplicate guard
    std::int32_t LimitDeposit = 0;
    int yConsole = 0;             // 1 = console mode
    int hideByte = 0;             // console output suppressed when 1

    // opcode.ini
    int resellerPrioritasItems = 0; // item count of [Reseller] Prioritas split at "|"
    std::string replayQovrel[3];    // [ReplayQovrel] value, value1, value2

    // Configuration rows.
    int antrianTerkecil = 0;       // "Selalu mencari antrian terkecil untuk tiap terminal"
    int potongDepositDiAwal = 0;   // "Potong deposit reseller di awal transaksi"
    int bypassHPVerification = 0;  // "ByPass HP Verification - On Your Own Risk"
    int TrxMultiOff = 0;           // "Matikan transaksi multi combo"

    // The process-wide routing priority level (set to 1 by the settings loader).
    int PrioritasTerminal = 1;

    // The general information text added to outgoing messages.
    std::string informasiUmum;

    // The request being read (for the counters of the metrics endpoint).
    RequestTrace request;
};

} // namespace qovrel
