#include "sua/media/riff_check.h"

#include <cstring>

namespace sua::media {
namespace {

constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kPcmFormatBytes = 16;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xfffe;

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t read_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool is_pcm_format(const uint8_t* body, uint32_t size) {
    if (size < kPcmFormatBytes) return false;
    uint16_t tag = read_le16(body);
    uint16_t channels = read_le16(body + 2);
    uint16_t bits = read_le16(body + 14);
    return (tag == kFormatPcm || tag == kFormatExtensible) && channels > 0 && bits > 0;
}

}  // namespace

bool riff_pcm_complete(const uint8_t* file, size_t len, uint64_t file_size) {
    if (len < kRiffHeaderBytes || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0)
        return false;
    bool have_format = false;
    uint64_t offset = kRiffHeaderBytes;
    while (offset + kChunkHeaderBytes <= len) {
        const uint8_t* chunk = file + offset;
        uint32_t size = read_le32(chunk + 4);
        uint64_t body = offset + kChunkHeaderBytes;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (body + size > len || !is_pcm_format(file + body, size)) return false;
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            return have_format && size > 0 && body + size <= file_size;
        }
        offset = body + size + (size & 1u);
    }
    return false;
}

}  // namespace sua::media
