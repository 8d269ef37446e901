/*
 * Loads a whole WAV file into memory and loops it. open reads the file through a single
 * descriptor, checks the RIFF structure, then hands the same descriptor to libsndfile. It accepts
 * only PCM WAV with a bounded sample rate, reads every frame as 16-bit and averages the channels
 * into mono. The private constructor means players come only from open, which guarantees at least
 * one sample.
 */
#include "sua/media/wav_player.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/regular_file.h"
#include "sua/media/riff_check.h"

namespace sua::media {
namespace {

// A longer file is no ring tone; refusing it keeps memory bounded.
constexpr uint64_t kMaxFileBytes = 64ull << 20;
// With frames of clock_rate / 50 samples, the lowest rate still gives 20 samples per frame.
constexpr unsigned kMinRate = 1000;
constexpr unsigned kMaxRate = 192000;

bool read_whole_file(int fd, std::vector<uint8_t>* bytes) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || static_cast<uint64_t>(status.st_size) > kMaxFileBytes) return false;
    bytes->resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t got = pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
        // A read error or an early end of file fails the load rather than leaving zeros.
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool is_pcm_subtype(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32: return true;
        default: return false;
    }
}

}  // namespace

Status WavPlayer::open(const std::string& path, std::unique_ptr<WavPlayer>* player) {
    // One descriptor for the check and the decoder: whatever stands at the name, a FIFO or a
    // device included, is never waited on, nor swapped in between.
    std::string why;
    const int fd = base::OpenRegularFile(path, O_RDONLY, 0, &why);
    if (fd < 0) return E_INVALID_ARG;
    std::vector<uint8_t> bytes;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    // The file must be complete PCM RIFF before libsndfile sees it, and the descriptor is rewound
    // so decoding starts at byte zero.
    if (read_whole_file(fd, &bytes) && riff_pcm_complete(bytes.data(), bytes.size(), bytes.size()) &&
        lseek(fd, 0, SEEK_SET) == 0)
        file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!file) {
        close(fd);
        return E_INVALID_ARG;
    }
    bool usable = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && is_pcm_subtype(info.format) &&
                  info.channels > 0 && info.frames > 0 && info.samplerate >= static_cast<int>(kMinRate) &&
                  info.samplerate <= static_cast<int>(kMaxRate);
    std::vector<int16_t> interleaved;
    if (usable) {
        interleaved.resize(static_cast<size_t>(info.frames) * info.channels);
        // A short read rejects the file.
        usable = sf_readf_short(file, interleaved.data(), info.frames) == info.frames;
    }
    sf_close(file);
    close(fd);
    if (!usable) return E_INVALID_ARG;
    std::vector<int16_t> mono(static_cast<size_t>(info.frames));
    for (size_t frame = 0; frame < mono.size(); ++frame) {
        long sum = 0;
        // Samples are summed in a long and divided with truncation: stereo 100 and -301 sum to
        // -201, which gives -100.
        for (int channel = 0; channel < info.channels; ++channel) sum += interleaved[frame * info.channels + channel];
        mono[frame] = static_cast<int16_t>(sum / info.channels);
    }
    player->reset(new WavPlayer(static_cast<unsigned>(info.samplerate), std::move(mono)));
    return SUCCESS;
}

WavPlayer::WavPlayer(unsigned clock_rate, std::vector<int16_t> samples)
    : clock_rate_(clock_rate), samples_(std::move(samples)) {}

bool WavPlayer::get_frame(int16_t* samples) {
    for (unsigned i = 0; i < samples_per_frame(); ++i) {
        samples[i] = samples_[position_];
        // Wraps to the start, so playback loops forever.
        position_ = (position_ + 1) % samples_.size();
    }
    return true;
}

}  // namespace sua::media
