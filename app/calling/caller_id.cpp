#include "app/calling/caller_id.h"

#include "app/store/text_encoding.h"

namespace app {

namespace {

constexpr const char* kNoName = "00000";

}  // namespace

std::string CallerNumber(std::string_view remote_contact) {
    const std::string head = CutToBytes(remote_contact, kCallerTextMaxBytes);
    std::string_view number = head;
    const size_t colon = number.find(':');
    if (colon != std::string_view::npos) number.remove_prefix(colon + 1);
    return std::string(number.substr(0, number.find('@')));
}

std::string CallerName(std::string_view remote_info) {
    const std::string head = CutToBytes(remote_info, kCallerTextMaxBytes);
    std::string_view name = head;
    const size_t open = name.find('"');
    if (open == std::string_view::npos) return kNoName;
    name.remove_prefix(open + 1);
    return std::string(name.substr(0, name.find('"')));
}

}  // namespace app
