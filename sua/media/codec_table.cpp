#include "sua/media/codec_table.h"

#include <algorithm>
#include <strings.h>

#include "sipstack/media/red.h"

namespace sua::media {
namespace {

constexpr uint8_t kDefaultPriority = 128;

bool starts_with_nocase(const std::string& text, const std::string& prefix) {
    return prefix.size() <= text.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

CodecTable::CodecTable()
    : entries_{
          {"red/8000/1", sipstack::kRedEncodingName, sipstack::kRedPayloadType, CodecKind::G729, true,
           kDefaultPriority},
          {"G729/8000/1", "G729", 18, CodecKind::G729, false, kDefaultPriority},
          {"PCMU/8000/1", "PCMU", 0, CodecKind::Pcmu, false, kDefaultPriority},
          {"PCMA/8000/1", "PCMA", 8, CodecKind::Pcma, false, kDefaultPriority},
      } {}

Status CodecTable::set_priority(const std::string& id_prefix, uint8_t priority) {
    std::lock_guard lock(mutex_);
    bool found = false;
    for (auto& entry : entries_) {
        if (!starts_with_nocase(entry.id, id_prefix)) continue;
        entry.priority = priority;
        found = true;
    }
    return found ? SUCCESS : E_NOT_FOUND;
}

std::vector<CodecInfo> CodecTable::list() const {
    std::lock_guard lock(mutex_);
    std::vector<CodecInfo> infos;
    for (const auto& entry : entries_) infos.push_back({entry.id, entry.priority});
    return infos;
}

std::vector<CodecDesc> CodecTable::enabled() const {
    std::lock_guard lock(mutex_);
    std::vector<CodecDesc> descs;
    for (const auto& entry : entries_) {
        if (entry.priority == 0) continue;
        descs.push_back({entry.encoding_name, entry.payload_type, kCodecClockRate, 1, "", entry.priority});
    }
    std::stable_sort(descs.begin(), descs.end(),
                     [](const CodecDesc& a, const CodecDesc& b) { return a.priority > b.priority; });
    return descs;
}

std::optional<CodecEntry> CodecTable::find(const std::string& encoding_name) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_)
        if (strcasecmp(entry.encoding_name.c_str(), encoding_name.c_str()) == 0) return entry;
    return std::nullopt;
}

}  // namespace sua::media
