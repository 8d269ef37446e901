// The pictures a control shows in its states, one array and one rule for all controls: the
// first state that applies, in the control's own order, whose picture draws; else the normal one.
#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "uikit/control.h"

namespace uikit {

enum class ImageState { kNormal, kHot, kPushed, kFocused, kDisabled };

struct StateImageAttribute {
    std::string_view name;
    ImageState state;
};

inline constexpr StateImageAttribute kStateImageAttributes[] = {
    {"normalimage", ImageState::kNormal},   {"hotimage", ImageState::kHot},
    {"pushedimage", ImageState::kPushed},   {"focusedimage", ImageState::kFocused},
    {"disabledimage", ImageState::kDisabled}};

class StateImages {
public:
    const std::string& Get(ImageState state) const { return images_[Index(state)]; }
    void Set(ImageState state, std::string image) { images_[Index(state)] = std::move(image); }

    // True when the attribute names one of the pictures (and stores it).
    bool SetAttribute(std::string_view name, std::string_view value,
                      std::span<const StateImageAttribute> names = kStateImageAttributes);

    // `now` holds the UISTATE_* bits of the control at paint time; `order` lists the states
    // the control shows, most important first. True once a picture was drawn.
    template <class Draw>
    bool DrawFirst(UINT now, std::initializer_list<ImageState> order, Draw draw) const {
        for (ImageState state : order) {
            const std::string& image = Get(state);
            if ((now & BitOf(state)) && !image.empty() && draw(image)) return true;
        }
        const std::string& normal = Get(ImageState::kNormal);
        return !normal.empty() && draw(normal);
    }

private:
    static constexpr std::size_t Index(ImageState state) { return static_cast<std::size_t>(state); }
    static UINT BitOf(ImageState state);

    std::array<std::string, 5> images_;
};

}  // namespace uikit
