#include "app/shell/window_zones.h"

#include "uikit/messages.h"

namespace app {

namespace {

bool IsClickableClass(const std::string& class_name) {
    return class_name == "ButtonUI" || class_name == "OptionUI" || class_name == "TextUI";
}

// The sizing edge under the point, HTNOWHERE when the point is inside the edges.
uikit::LRESULT SizingEdge(const HitTestFrame& frame, uikit::UiPoint p) {
    const uikit::UiRect& r = frame.client;
    const uikit::UiRect& s = frame.size_box;
    const bool left = p.x < r.left + s.left;
    const bool right = p.x > r.right - s.right;
    if (p.y < r.top + s.top) return left ? uikit::HTTOPLEFT : right ? uikit::HTTOPRIGHT : uikit::HTTOP;
    if (p.y > r.bottom - s.bottom) {
        return left ? uikit::HTBOTTOMLEFT : right ? uikit::HTBOTTOMRIGHT : uikit::HTBOTTOM;
    }
    if (left) return uikit::HTLEFT;
    if (right) return uikit::HTRIGHT;
    return uikit::HTNOWHERE;
}

}  // namespace

uikit::LRESULT HitTestMainWindow(const HitTestFrame& frame, uikit::UiPoint point,
                                 const std::function<std::string(uikit::UiPoint)>& class_at_point) {
    if (!frame.maximized) {
        const uikit::LRESULT edge = SizingEdge(frame, point);
        if (edge != uikit::HTNOWHERE) return edge;
    }
    const uikit::UiRect& r = frame.client;
    const uikit::UiRect& k = frame.caption;
    const bool in_caption = point.x >= r.left + k.left && point.x < r.right - k.right &&
                            point.y >= k.top && point.y < k.bottom;
    if (in_caption) {
        const std::string class_name = class_at_point(point);
        if (!class_name.empty() && !IsClickableClass(class_name)) return uikit::HTCAPTION;
    }
    return uikit::HTCLIENT;
}

}  // namespace app
