// The loop test of the volume panel: the microphone heard in the speaker.
#pragma once

namespace app {

class CMainDlgWnd;

// Connects (on) or disconnects (off) the sound device's capture to its own playback and sets
// hw_test's text to what a click would do next.
void SetHardwareTest(CMainDlgWnd& window, bool on);

}  // namespace app
