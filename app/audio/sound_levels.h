// Microphone and speaker of the volume panel: the level meters and the two level sliders.
#pragma once

namespace app {

// The meters mic_detect and spk_detect of the window's controls, kept for the tick until the
// window goes.
void BindLevelMeters();
void UnbindLevelMeters();
// The sound device's signal levels into the bound meters (0..255, shown unscaled).
void OnLevelMeterTick();
// Slider steps 1..100: the gain of the device's capture (microphone) or playback (speaker) side
// changes at once and the step is kept for the next start.
void OnMicrophoneSliderChanged(int step);
void OnSpeakerSliderChanged(int step);

}  // namespace app
