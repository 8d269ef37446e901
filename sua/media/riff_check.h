// A look at a RIFF WAVE file's chunk layout before it is played: it must hold PCM, and its
// data chunk must be all there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sua::media {

// `file` is the file's first `len` bytes and `file_size` its whole size.
bool riff_pcm_complete(const uint8_t* file, size_t len, uint64_t file_size);

}  // namespace sua::media
