// A speech coder working on 10 ms frames of 8 kHz audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sua::media {

constexpr unsigned kCodecClockRate = 8000;
constexpr unsigned kCodecFrameSamples = 80;  // 10 ms
constexpr unsigned kFramesPerPacket = 2;     // 20 ms packets
// Frames one payload may be cut into.
constexpr unsigned kMaxFramesPerPayload = 16;

class Codec {
public:
    virtual ~Codec() = default;
    // Bytes of one coded frame; a payload is cut into frames of this size.
    virtual size_t frame_bytes() const = 0;
    // Encodes kCodecFrameSamples samples; returns the bytes written (at most frame_bytes()).
    virtual size_t encode(const int16_t* pcm, uint8_t* out) = 0;
    // Decodes one received frame of `len` bytes into kCodecFrameSamples samples.
    virtual void decode(const uint8_t* frame, size_t len, int16_t* pcm) = 0;
    // Fills in for a frame that never arrived.
    virtual void conceal(int16_t* pcm) = 0;
};

enum class CodecKind { Pcmu, Pcma, G729 };

std::unique_ptr<Codec> make_codec(CodecKind kind);
std::unique_ptr<Codec> make_g711_codec(bool ulaw);
std::unique_ptr<Codec> make_g729_codec();

}  // namespace sua::media
