/*
 * Records frames as a 16-bit mono WAV file through libsndfile. create opens the file and hands the
 * handle to a recorder, which closes it when destroyed. put_frame appends whole frames until an
 * optional byte cap is reached.
 */
#include "sua/media/wav_recorder.h"

#include <sndfile.h>

namespace sua::media {

Status WavRecorder::create(const std::string& path, unsigned clock_rate, unsigned samples_per_frame,
                           long max_bytes, std::unique_ptr<WavRecorder>* recorder) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(clock_rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return E_INVALID_ARG;
    // The header is rewritten after each write, so the file stays readable while recording.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    recorder->reset(new WavRecorder(file, clock_rate, samples_per_frame, max_bytes));
    return SUCCESS;
}

WavRecorder::WavRecorder(SNDFILE* file, unsigned clock_rate, unsigned samples_per_frame, long max_bytes)
    : file_(file), clock_rate_(clock_rate), samples_per_frame_(samples_per_frame), max_bytes_(max_bytes) {}

WavRecorder::~WavRecorder() { sf_close(file_); }

void WavRecorder::put_frame(const int16_t* samples) {
    long frame_bytes = static_cast<long>(samples_per_frame_ * sizeof(int16_t));
    // The cap counts sample bytes only and applies to whole frames. For example, 320-byte frames
    // with a 1000-byte cap write three frames (960 bytes), then drop every later frame; a cap of
    // zero or less means no limit.
    if (max_bytes_ > 0 && written_bytes_ + frame_bytes > max_bytes_) return;
    sf_writef_short(file_, samples, samples_per_frame_);
    written_bytes_ += frame_bytes;
}

}  // namespace sua::media
