// Build step: writes the ring tone that the executable carries.
#include <cstdio>
#include <fstream>

#include "resources/ringtone/ring_tone.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const auto wave = ringtone::encode_wave(ringtone::render_ring(), ringtone::kSampleRate);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    return out ? 0 : 1;
}
