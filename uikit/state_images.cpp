#include "uikit/state_images.h"

namespace uikit {

bool StateImages::SetAttribute(std::string_view name, std::string_view value,
                               std::span<const StateImageAttribute> names) {
    for (const StateImageAttribute& attribute : names) {
        if (attribute.name != name) continue;
        Set(attribute.state, std::string(value));
        return true;
    }
    return false;
}

UINT StateImages::BitOf(ImageState state) {
    switch (state) {
        case ImageState::kHot: return UISTATE_HOT;
        case ImageState::kPushed: return UISTATE_PUSHED;
        case ImageState::kFocused: return UISTATE_FOCUSED;
        case ImageState::kDisabled: return UISTATE_DISABLED;
        case ImageState::kNormal: break;
    }
    return 0;
}

}  // namespace uikit
