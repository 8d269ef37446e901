#include "app/key_tone.h"

#include "sua/sua.h"

int g_keyToneSlot = 0;
sua::MediaPort* g_keyTonePort = nullptr;

void StopKeyTone() {
    // Slot 0 is the sound device, never a key tone.
    if (g_keyToneSlot > 0) {
        sua::conf_disconnect(g_keyToneSlot, 0);
        sua::conf_remove_port(g_keyToneSlot);
    }
    if (g_keyTonePort) {
        sua::tonegen_stop(g_keyTonePort);
        sua::port_destroy(g_keyTonePort);
        g_keyTonePort = nullptr;
    }
    g_keyToneSlot = -1;
}
