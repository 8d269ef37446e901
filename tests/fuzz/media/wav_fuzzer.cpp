// A sound file to be played: the RIFF layout check, then the player on what passes.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "sua/media/riff_check.h"
#include "sua/media/wav_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!sua::media::riff_pcm_complete(data, size, size)) return 0;
    char path[] = "wav-fuzz-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 0;
    bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    std::unique_ptr<sua::media::WavPlayer> player;
    if (written && sua::media::WavPlayer::open(path, &player) == sua::SUCCESS) {
        std::vector<int16_t> frame(player->samples_per_frame());
        for (int i = 0; i < 3; ++i) player->get_frame(frame.data());
    }
    unlink(path);
    return 0;
}
