// Notifications raised by controls and the receivers they are delivered to.
#pragma once

#include <cstdint>
#include <string>

#include "uikit/types.h"

namespace uikit {

class CControlUI;

// Notification types the kit raises.
inline constexpr const char* kNotifyClick = "click";
inline constexpr const char* kNotifySelectChanged = "selectchanged";
inline constexpr const char* kNotifyItemSelect = "itemselect";
inline constexpr const char* kNotifyValueChanged = "valuechanged";
inline constexpr const char* kNotifySetFocus = "setfocus";
inline constexpr const char* kNotifyKillFocus = "killfocus";
inline constexpr const char* kNotifyHeaderClick = "headerclick";
inline constexpr const char* kNotifyItemClick = "itemclick";
inline constexpr const char* kNotifyItemActivate = "itemactivate";
inline constexpr const char* kNotifyWindowInit = "windowinit";
inline constexpr const char* kNotifyLink = "link";  // wParam: the index of the {a} clicked
inline constexpr const char* kNotifyTextChanged = "textchanged";
inline constexpr const char* kNotifyReturn = "return";  // Enter in an edit
inline constexpr const char* kNotifyDropDown = "dropdown";

struct TNotifyUI {
    std::string sType;
    CControlUI* pSender = nullptr;
    std::uint64_t dwTimestamp = 0;  // milliseconds of the kit's clock
    UiPoint ptMouse;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Receives every notification of the paint managers it is registered with, synchronously and
// on the GUI thread. A receiver may change controls while it runs; the notifications that
// raises are delivered at once, nested inside the current one.
class INotifyUI {
public:
    virtual void Notify(TNotifyUI& msg) = 0;

protected:
    ~INotifyUI() = default;
};

}  // namespace uikit
