// The key tone generator's place in the conference bridge.
#pragma once

namespace sua {
class MediaPort;
}

// Slot of the key tone in the bridge; -1 none. 0 before the engine start means none too.
extern int g_keyToneSlot;
extern sua::MediaPort* g_keyTonePort;

// Takes the key tone out of the bridge and destroys its generator, when there is one.
void StopKeyTone();
