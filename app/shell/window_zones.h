// Which part of the caption-less main window a point is on: the edges resize it, the top band
// drags it (except over buttons, options and texts), the rest is client area.
#pragma once

#include <functional>
#include <string>

#include "uikit/types.h"

namespace app {

struct HitTestFrame {
    uikit::UiRect client;    // the window's client rectangle
    uikit::UiRect size_box;  // widths of the sizing edges: left, top, right, bottom
    uikit::UiRect caption;   // left inset, top, right inset, bottom of the drag band
    bool maximized = false;
};

// point is in client coordinates; class_at_point gives the class-name text of the control
// under a point, "" when there is none.
uikit::LRESULT HitTestMainWindow(const HitTestFrame& frame, uikit::UiPoint point,
                                 const std::function<std::string(uikit::UiPoint)>& class_at_point);

}  // namespace app
