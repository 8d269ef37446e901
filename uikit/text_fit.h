// How a control's text sits in the rectangle it is drawn in, measured the way the kit draws
// it: a check for layouts, so that no text is cut at an edge.
#pragma once

#include <string>

#include "uikit/types.h"

namespace uikit {

struct TextFit {
    std::string text;
    UiSize needed;             // the text's width as laid out and the height of its ink
    UiSize room;               // the rectangle the text is drawn in
    bool ellipsised = false;   // a text wider than the room ends in an ellipsis

    // Whole, or shortened only by the ellipsis.
    bool Fits() const { return needed.cy <= room.cy && (ellipsised || needed.cx <= room.cx); }
};

}  // namespace uikit
