// Volume slider steps as conference levels.
#pragma once

#include <cstdint>

namespace app {

// Piecewise-linear: step 30 is unity gain, 0 silence; steps above 100 keep climbing.
float LevelToGain(uint8_t step);

}  // namespace app
