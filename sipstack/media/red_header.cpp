#include "sipstack/media/red.h"

namespace sipstack {

bool red_decode_header(const uint8_t* payload, size_t len, RedHeader* header) {
    if (len < kRedHeaderBytes) return false;
    unsigned ts_offset = payload[1] * 64u + (payload[2] >> 2);
    unsigned block_len = (payload[2] & 3u) * 256u + payload[3];
    if (block_len > len - kRedHeaderBytes) return false;
    header->ts_offset = ts_offset;
    header->block_len = block_len;
    return true;
}

}  // namespace sipstack
