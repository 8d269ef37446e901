// The codecs the engine offers, with the priorities the app sets by identifier prefix.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sua/media/codec.h"
#include "sua/media/media_engine.h"
#include "sua/sua.h"

namespace sua::media {

struct CodecEntry {
    std::string id;             // "PCMU/8000/1"
    std::string encoding_name;  // "PCMU"
    int payload_type = -1;
    CodecKind kind = CodecKind::Pcmu;
    bool red = false;           // packs one redundant block per packet
    uint8_t priority = 0;
};

class CodecTable {
public:
    CodecTable();
    // Every entry whose id begins with the prefix (case-insensitive); E_NOT_FOUND when none.
    Status set_priority(const std::string& id_prefix, uint8_t priority);
    std::vector<CodecInfo> list() const;
    std::vector<CodecDesc> enabled() const;
    // Looked up by encoding name (case-insensitive), whatever its priority.
    std::optional<CodecEntry> find(const std::string& encoding_name) const;

private:
    mutable std::mutex mutex_;
    std::vector<CodecEntry> entries_;
};

}  // namespace sua::media
