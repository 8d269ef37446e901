// The short tone the user hears for each key. Only the local user hears it: it feeds the
// sound device, never a call.
#pragma once

#include "app/phone_tables.h"

namespace app {

// Replaces the current key tone by one 100 ms tone of the key. A character without a tone
// ('r') leaves a silent generator.
void PlayKeyTone(char key);
// Takes the key tone out of the bridge and destroys its generator, when there is one.
void StopKeyTone();
// Stops a key tone that has played out: while any port is in the bridge its clock keeps waking.
void ReleaseFinishedKeyTone();

}  // namespace app
