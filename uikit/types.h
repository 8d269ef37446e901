// Geometry and message-parameter types shared by the kit and the windows built on it.
#pragma once

#include <cstdint>

namespace uikit {

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct UiPoint {
    int x = 0;
    int y = 0;
    bool operator==(const UiPoint&) const = default;
};

struct UiSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const UiSize&) const = default;
};

// Edges are half-open: a point lies inside when left <= x < right and top <= y < bottom.
struct UiRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(UiPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const UiRect&) const = default;

    UiRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // Shrinks by the four widths of `inset` (left, top, right, bottom).
    UiRect Deflate(const UiRect& inset) const {
        return {left + inset.left, top + inset.top, right - inset.right, bottom - inset.bottom};
    }
    UiRect Intersect(const UiRect& o) const;
};

inline UiRect UiRect::Intersect(const UiRect& o) const {
    UiRect r{left > o.left ? left : o.left, top > o.top ? top : o.top,
             right < o.right ? right : o.right, bottom < o.bottom ? bottom : o.bottom};
    if (r.IsEmpty()) return {};
    return r;
}

// Colours are 0xAARRGGBB.
using UiColor = std::uint32_t;

}  // namespace uikit
