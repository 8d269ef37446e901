// The ring file played to the user: ringing for incoming calls and ringback for outgoing ones.
#pragma once

#include <string>

// Engine player id of the ring file; -1 when it is not playing.
extern int g_ringPlayerId;

// "zqm1.dat" in the application-data folder.
std::string RingFilePath();
// Stops the player, when one plays.
void StopRingPlayer();
// Stops the player and, when on, starts the ring file again from its start, looping.
void PlayRing(bool on);
