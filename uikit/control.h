// The base of every control: name, text, state, geometry, appearance, attributes and events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "uikit/notify.h"
#include "uikit/text_fit.h"
#include "uikit/types.h"

namespace uikit {

class CPaintManagerUI;
class UiCanvas;

enum class UiEventType {
    kMouseEnter,
    kMouseLeave,
    kMouseMove,
    kButtonDown,
    kButtonUp,
    kDblClick,
    kContextMenu,
    kScrollWheel,  // wParam: signed delta, 120 a notch, positive away from the user
    kKeyDown,      // chKey: virtual-key code
    kChar,         // chKey: Unicode code point
    kSetFocus,
    kKillFocus,
    kTimer,  // wParam: the control's timer id
};

struct TEventUI {
    UiEventType Type = UiEventType::kMouseMove;
    CControlUI* pSender = nullptr;
    std::uint64_t dwTimestamp = 0;
    UiPoint ptMouse;
    int chKey = 0;
    UINT wKeyState = 0;  // MK_ flags
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Text style flags for "align" and "valign".
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Drawing states.
inline constexpr UINT UISTATE_FOCUSED = 0x01;
inline constexpr UINT UISTATE_SELECTED = 0x02;
inline constexpr UINT UISTATE_DISABLED = 0x04;
inline constexpr UINT UISTATE_HOT = 0x08;
inline constexpr UINT UISTATE_PUSHED = 0x10;
inline constexpr UINT UISTATE_CAPTURED = 0x40;

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // The class-name text, such as "ButtonUI"; window code compares it.
    virtual std::string GetClass() const;

    const std::string& GetName() const { return name_; }
    void SetName(std::string name);
    CControlUI* GetParent() const { return parent_; }
    CPaintManagerUI* GetManager() const { return manager_; }
    // Attaches this control (and its subtree) to a paint manager under a parent.
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);

    virtual std::string GetText() const { return text_; }
    virtual void SetText(std::string text);
    const std::string& GetToolTip() const { return tooltip_; }
    void SetToolTip(std::string tooltip) { tooltip_ = std::move(tooltip); }
    const std::string& GetUserData() const { return userdata_; }
    void SetUserData(std::string data) { userdata_ = std::move(data); }
    std::uintptr_t GetTag() const { return tag_; }
    void SetTag(std::uintptr_t tag) { tag_ = tag; }

    // Visible when its own flag and that of every ancestor are set.
    bool IsVisible() const;
    bool IsOwnVisible() const { return visible_; }
    virtual void SetVisible(bool visible);
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);
    bool IsMouseEnabled() const { return mouse_enabled_; }
    void SetMouseEnabled(bool enabled) { mouse_enabled_ = enabled; }
    bool IsFocused() const;
    // Gives this control the keyboard focus (raises "killfocus" and "setfocus").
    void SetFocus();
    bool IsFloat() const { return float_; }
    void SetFloat(bool floating);

    // Geometry in window client coordinates, as last laid out.
    const UiRect& GetPos() const { return pos_; }
    virtual void SetPos(UiRect pos);
    // Fixed size; 0 means "stretch" in the direction of the parent layout.
    int GetFixedWidth() const { return fixed_.cx; }
    int GetFixedHeight() const { return fixed_.cy; }
    void SetFixedWidth(int cx);
    void SetFixedHeight(int cy);
    int GetMinWidth() const { return min_.cx; }
    int GetMinHeight() const { return min_.cy; }
    int GetMaxWidth() const { return max_.cx; }
    int GetMaxHeight() const { return max_.cy; }
    void SetMinWidth(int cx) { min_.cx = cx; }
    void SetMinHeight(int cy) { min_.cy = cy; }
    void SetMaxWidth(int cx) { max_.cx = cx; }
    void SetMaxHeight(int cy) { max_.cy = cy; }
    // Outer margins (left, top, right, bottom) a layout keeps around the control.
    const UiRect& GetPadding() const { return padding_; }
    void SetPadding(UiRect padding);
    // For a floating control: its rectangle relative to the parent's top-left.
    const UiRect& GetFloatPos() const { return float_pos_; }
    // The size the control asks for; a 0 dimension stretches.
    virtual UiSize EstimateSize(UiSize available);

    UiColor GetBkColor() const { return bk_color_; }
    void SetBkColor(UiColor color);
    UiColor GetBorderColor() const { return border_color_; }
    void SetBorderColor(UiColor color);
    int GetBorderSize() const { return border_size_; }
    void SetBorderSize(int size);
    const std::string& GetBkImage() const { return bk_image_; }
    void SetBkImage(std::string image);

    // Applies one attribute. Unknown names are ignored.
    virtual void SetAttribute(std::string_view name, std::string_view value);
    // Applies `name="value"` pairs in order, so a repeated name ends with its last value.
    void ApplyAttributeList(std::string_view text);

    void Invalidate();
    // The control's size may have changed: lay its parent out again.
    void NeedParentUpdate();
    // The control's own contents moved: lay it out again.
    void NeedUpdate();

    // Children as the tree holds them (a list's header and body, a container's items).
    virtual int GetChildCount() const { return 0; }
    virtual CControlUI* GetChildAt(int) const { return nullptr; }
    // The deepest visible control at a point (children tested topmost first), or null.
    virtual CControlUI* FindControlAt(UiPoint point);

    // Routes an event to DoEvent.
    void Event(TEventUI& event);
    virtual void DoEvent(TEventUI& event);
    virtual void DoPaint(UiCanvas& canvas, const UiRect& dirty);
    // How the text the control draws fits its rectangle; empty when it draws none.
    virtual std::optional<TextFit> MeasureTextFit(CPaintManagerUI& manager) const { return std::nullopt; }
    // What a click or the program's activation does; false when disabled or hidden.
    virtual bool Activate();
    // Called once the control is attached and its attributes are applied.
    virtual void DoInit() {}

protected:
    virtual void PaintBkColor(UiCanvas& canvas);
    virtual void PaintBkImage(UiCanvas& canvas);
    virtual void PaintStatusImage(UiCanvas& canvas) {}
    virtual void PaintText(UiCanvas& canvas) {}
    virtual void PaintBorder(UiCanvas& canvas);
    // Draws an image attribute into the control's rectangle; false when nothing was drawn.
    bool DrawImage(UiCanvas& canvas, const std::string& image_text);
    void SendNotify(const char* type, WPARAM wParam = 0, LPARAM lParam = 0);
    // Selects the list row that holds this control, if there is one.
    void SelectEnclosingListRow();
    // The mouse entered (true) or left (false): sets or clears the hot state and repaints.
    void SetHot(bool hot);
    // A press that captures the mouse (only while enabled); repaints.
    void BeginPress();
    // Ends a captured press and repaints; true when it was released over the control.
    bool EndPress(UiPoint released_at);
    // The UISTATE_* bits that choose a state picture now: hot, pushed, focused, disabled.
    UINT PaintState() const;

    UiRect pos_;
    UINT button_state_ = 0;

private:
    std::string name_;
    std::string text_;
    std::string tooltip_;
    std::string userdata_;
    std::uintptr_t tag_ = 0;
    CPaintManagerUI* manager_ = nullptr;
    CControlUI* parent_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    bool mouse_enabled_ = true;
    bool float_ = false;
    UiSize fixed_;
    UiSize min_;
    UiSize max_{9999, 9999};
    UiRect padding_;
    UiRect float_pos_;
    UiColor bk_color_ = 0;
    UiColor border_color_ = 0;
    int border_size_ = 0;
    std::string bk_image_;
};

}  // namespace uikit
