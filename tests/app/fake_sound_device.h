// A sound device as the engine lists it, for tests of the device choices.
#pragma once

#include "sua/sua.h"

inline sua::SndDevInfo Device(const char* name, unsigned inputs, unsigned outputs) {
    sua::SndDevInfo device;
    device.name = name;
    device.input_count = inputs;
    device.output_count = outputs;
    return device;
}
