// The paint manager of one window: owns the control tree, lays it out, paints it, routes mouse
// and keyboard messages to controls, keeps the focus and delivers notifications.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uikit/control.h"
#include "uikit/image.h"
#include "uikit/notify.h"

namespace uikit {

class CWindowWnd;
class UiCanvas;

struct FontSpec {
    std::string family = "Sans";
    int size = 12;  // pixels
    bool bold = false;
    bool underline = false;
    bool italic = false;
};

// Ids of the window timers the kit sets for control timers start here; windows keep their own
// timer ids below it.
inline constexpr UINT kControlTimerIdBase = 0x10000;

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Where layouts and pictures come from, for every window of the process: a folder, and
    // optionally a zip package inside it (or held in memory) that is read instead.
    static void SetResourcePath(std::string folder);
    static const std::string& GetResourcePath();
    // False when the package cannot be opened; resources then come from the folder.
    static bool SetResourceZip(const std::string& file_name);
    static bool SetResourceZipData(std::string_view bytes);
    static void ClearResourceZip();
    static std::optional<std::string> LoadResource(std::string_view name);

    void Init(CWindowWnd* window);
    CWindowWnd* GetPaintWindow() const { return window_; }

    // Takes ownership of the tree and attaches it; the previous tree is deleted.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return root_.get(); }
    // The first control of that name in layout order (depth first, in item order), or null.
    CControlUI* FindControl(std::string_view name) const;
    // A control of that name joined, left or was renamed: that name is looked up afresh. Only
    // that name: a list filling up with rows must not make every other lookup walk the rows.
    void ForgetName(std::string_view name);
    // The deepest visible control at a client point, or null. Lays out first when needed.
    CControlUI* FindControl(UiPoint point);
    // The first control of that name below `parent` (not `parent` itself), or null.
    static CControlUI* FindSubControlByName(CControlUI* parent, std::string_view name);

    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    void SendNotify(CControlUI* control, std::string_view type, WPARAM wParam = 0,
                    LPARAM lParam = 0);
    void SendNotify(TNotifyUI& msg);

    CControlUI* GetFocus() const { return focus_; }
    // Moves the focus: "killfocus" for the old control, "setfocus" for the new one. A hidden
    // or disabled control does not take it; null clears it.
    void SetFocus(CControlUI* control);

    bool SetTimer(CControlUI* control, UINT timer_id, UINT elapse_ms);
    bool KillTimer(CControlUI* control, UINT timer_id);

    // Forget a control that is being deleted (focus, hover, capture, timers, names).
    void ReapObjects(CControlUI* control);

    void NeedUpdate();
    bool IsUpdateNeeded() const { return update_needed_; }
    void Invalidate(const UiRect& rect);
    // Lays the tree out to the window's client size now (when needed).
    void UpdateLayout();
    void Paint(UiCanvas& canvas, const UiRect& dirty);
    UiSize GetClientSize() const;

    // Attributes of the layout's Window element.
    UiSize GetInitSize() const { return init_size_; }
    void SetInitSize(UiSize size) { init_size_ = size; }
    UiRect GetSizeBox() const { return size_box_; }
    void SetSizeBox(UiRect box) { size_box_ = box; }
    UiRect GetCaptionRect() const { return caption_; }
    void SetCaptionRect(UiRect caption) { caption_ = caption; }
    UiSize GetRoundCorner() const { return round_corner_; }
    void SetRoundCorner(UiSize corner) { round_corner_ = corner; }
    UiSize GetMinInfo() const { return min_info_; }
    void SetMinInfo(UiSize size) { min_info_ = size; }
    UiSize GetMaxInfo() const { return max_info_; }
    void SetMaxInfo(UiSize size) { max_info_ = size; }

    // Fonts by index, in the order the layout declares them; -1 and unknown indexes give the
    // default font.
    int AddFont(const FontSpec& font);
    void SetDefaultFont(const FontSpec& font) { default_font_ = font; }
    const FontSpec& GetFont(int index) const;
    int GetFontCount() const { return static_cast<int>(fonts_.size()); }
    UiColor GetDefaultTextColor() const { return default_text_color_; }
    void SetDefaultTextColor(UiColor color) { default_text_color_ = color; }
    UiColor GetDefaultDisabledColor() const { return default_disabled_color_; }
    void SetDefaultDisabledColor(UiColor color) { default_disabled_color_ = color; }
    UiColor GetDefaultLinkColor() const { return default_link_color_; }
    void SetDefaultLinkColor(UiColor color) { default_link_color_ = color; }

    // A decoded picture from the resources, cached by name and mask; null when missing or not
    // a picture.
    std::shared_ptr<ImageData> GetImage(const std::string& file, std::optional<UiColor> mask);

    // Attribute text applied to every control built from a layout element of that name,
    // before the element's own attributes.
    void AddDefaultAttributeList(std::string element_name, std::string attributes);
    std::string_view GetDefaultAttributeList(std::string_view element_name) const;

    // The kit's part of a window's message handling; true when the message was handled and
    // `result` holds its result.
    bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    void SendEvent(CControlUI* control, UiEventType type, UiPoint point, WPARAM wParam = 0,
                   int key = 0);
    void OnMouseMove(UiPoint point);
    void OnButtonDown(UiPoint point, bool double_click);
    void OnButtonUp(UiPoint point);
    bool OnWheel(UiPoint point, int delta);
    bool OnKeyDown(int key);
    bool OnChar(int code_point);
    bool OnControlTimer(UINT window_timer_id);
    std::uint64_t Now() const;

    CWindowWnd* window_ = nullptr;
    std::unique_ptr<CControlUI> root_;
    std::vector<INotifyUI*> notifiers_;
    CControlUI* focus_ = nullptr;
    CControlUI* hover_ = nullptr;
    CControlUI* pressed_ = nullptr;
    UiPoint last_mouse_;
    bool update_needed_ = true;
    bool window_init_sent_ = false;
    bool destroying_ = false;

    struct ControlTimer {
        CControlUI* control;
        UINT id;
    };
    std::map<UINT, ControlTimer> timers_;  // by window timer id
    UINT next_timer_id_ = kControlTimerIdBase;

    UiSize init_size_;
    UiRect size_box_;
    UiRect caption_;
    UiSize round_corner_;
    UiSize min_info_;
    UiSize max_info_;
    std::vector<FontSpec> fonts_;
    FontSpec default_font_;
    UiColor default_text_color_ = 0xFF000000;
    UiColor default_disabled_color_ = 0xFFA7A6AA;
    UiColor default_link_color_ = 0xFF0000FF;
    std::map<std::string, std::shared_ptr<ImageData>, std::less<>> images_;
    // Names looked up since the tree last changed, with what they found (null included):
    // timers look controls up by name several times a second.
    mutable std::map<std::string, CControlUI*, std::less<>> names_;
    std::map<std::string, std::string, std::less<>> default_attributes_;
};

}  // namespace uikit
