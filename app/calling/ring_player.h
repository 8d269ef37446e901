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
// the player unless a call on a line rings itself (incoming and not answered yet, or placed and
// answered provisionally).
void StopRingUnlessALineRings();

}  // namespace app
