// RFC 3261's timer values for what the engine repeats and remembers itself, beside the
// transactions osip2 runs.
#pragma once

namespace sua::sip {

constexpr unsigned kT1Ms = 500;
constexpr unsigned kT2Ms = 4000;
// How long a peer may go on repeating one message (timers B, F, H and L: 64 * T1).
constexpr unsigned kRepeatWindowMs = 64 * kT1Ms;

}  // namespace sua::sip
