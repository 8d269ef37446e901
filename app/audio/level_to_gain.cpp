#include "app/audio/level_to_gain.h"

namespace app {

float LevelToGain(uint8_t step) {
    const double s = step;
    double level;
    if (s < 10) level = s * 0.025;
    else if (s < 20) level = (s - 10) * 0.025 + 0.25;
    else if (s < 30) level = (s - 20) * 0.05 + 0.5;
    else if (s < 50) level = (s - 30) * 0.1 + 1.0;
    else if (s < 70) level = (s - 50) * 0.2 + 3.0;
    else level = (s - 70) * 0.5 + 7.0;
    return static_cast<float>(level);
}

}  // namespace app
