// The ring file played to the user: ringing for incoming calls and ringback for outgoing ones.
#pragma once

#include <string>

#include "app/phone_tables.h"

namespace app {

// "zqm1.dat" in the application-data folder.
std::string RingFilePath();
// Stops the player, when one plays.
void StopRingPlayer();
// Stops the player and, when on, starts the ring file again from its start, looping.
void PlayRing(bool on);
// For a call that ended or was let go of, whose ring or ringback may be the one playing: stops
// the player unless the current line's call rings itself (incoming and not answered yet, or
// placed and not answered finally). A caller parked on another line rings silently.
void StopRingUnlessCurrentLineRings();

}  // namespace app
