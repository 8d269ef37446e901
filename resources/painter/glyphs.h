#pragma once

#include <cairo.h>

#include "resources/painter/palette.h"

namespace painter {

enum class Glyph {
    kHandset, kClock, kBook, kGear, kSpeaker, kMicrophone, kLines, kStar, kRecord, kStop,
    kMute, kTransfer, kConference, kSearch, kPlus, kPencil, kCross, kPersonPlus, kCallOut,
    kRedial, kBackspace, kTriangleUp, kTriangleDown, kMinimise, kMaximise, kRestore, kClose,
    kCheck, kInfo, kRefresh, kQuestion, kDot,
};

// Draws a simple line icon in the square (x, y, size).
void draw_glyph(cairo_t* cr, Glyph glyph, double x, double y, double size, Colour colour);

}  // namespace painter
