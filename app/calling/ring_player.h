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

}  // namespace app
