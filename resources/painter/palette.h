#pragma once

#include <cstdint>

namespace painter {

struct Colour {
    double r, g, b, a;
};

constexpr Colour rgb(uint32_t hex, double alpha = 1.0) {
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, alpha};
}

// One palette for every picture: a dark slate frame, light "display" boxes, one blue accent,
// green for calling and red for ending or recording.
namespace palette {
inline constexpr Colour kFrameTop = rgb(0x2A3C54);
inline constexpr Colour kFrameBottom = rgb(0x1B2737);
inline constexpr Colour kKeyTop = rgb(0x3A4F69);
inline constexpr Colour kKeyBottom = rgb(0x2E4058);
inline constexpr Colour kKeyEdge = rgb(0x52698A);
inline constexpr Colour kAccentTop = rgb(0x3FA2DE);
inline constexpr Colour kAccentBottom = rgb(0x2A80BC);
inline constexpr Colour kAccent = rgb(0x2D8CC4);
inline constexpr Colour kGreenTop = rgb(0x45C074);
inline constexpr Colour kGreenBottom = rgb(0x2A9A55);
inline constexpr Colour kRedTop = rgb(0xEE5A4F);
inline constexpr Colour kRedBottom = rgb(0xC9362C);
inline constexpr Colour kOrange = rgb(0xF29A2E);
inline constexpr Colour kDisplay = rgb(0xDDE8F0);
inline constexpr Colour kDisplayTop = rgb(0xEEF4F8);
inline constexpr Colour kDisplayEdge = rgb(0x93AABE);
inline constexpr Colour kPanel = rgb(0xF3F6F9);
inline constexpr Colour kPanelEdge = rgb(0xD5DEE7);
inline constexpr Colour kField = rgb(0xFFFFFF);
inline constexpr Colour kFieldEdge = rgb(0xA7B7C7);
inline constexpr Colour kInk = rgb(0x1E2B3A);
inline constexpr Colour kInkSoft = rgb(0x5B6B7F);
inline constexpr Colour kMuted = rgb(0x8796A8);
inline constexpr Colour kWhite = rgb(0xFFFFFF);
inline constexpr Colour kLetters = rgb(0xA9BCD0);
inline constexpr Colour kDisabled = rgb(0x6C7A8C);
inline constexpr Colour kDisabledFace = rgb(0x2A384B);
}  // namespace palette

}  // namespace painter
