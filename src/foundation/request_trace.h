#pragma once

#include <string>

namespace qovrel {

// What the request being read led to, for the terminal's counters: the reader clears it before
// each text and reads it afterwards. Routines only note what happened; nothing decides on it.
struct RequestTrace {
    int jobsQueued = 0;          // product jobs queued for an executing terminal
    int repliesQueued = 0;       // replies queued for the sender
    bool accountCommand = false; // an account command (balance, deposit, PIN change, ...) ran
    std::string refusal;         // the check that refused the request ("pin", "deposit", ...); empty when none
};

// How a finished request is counted: outcome "job_queued", "refused" (with the reason),
// "account_command" or "ignored". A request answered with a reply only, without a noted check,
// was refused for a reason of its own ("other").
struct Outcome {
    std::string outcome, reason;
};
inline Outcome outcomeOf(const RequestTrace& t) {
    if (t.jobsQueued > 0) return {"job_queued", {}};
    if (!t.refusal.empty()) return {"refused", t.refusal};
    if (t.accountCommand) return {"account_command", {}};
    if (t.repliesQueued > 0) return {"refused", "other"};
    return {"ignored", {}};
}

// A check that refused the request is noted under `reason`; returns `refused` so that a caller
// reads `if (refusedBecause(rt.request, "pin", !PinReseller(...))) return;`.
inline bool refusedBecause(RequestTrace& t, const char* reason, bool refused) {
    if (refused && t.refusal.empty()) t.refusal = reason;
    return refused;
}

} // namespace qovrel
