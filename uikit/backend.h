// What a backend (a real display, or none for tests) provides to the kit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/types.h"

namespace uikit {

class CWindowWnd;

struct WindowCreateParams {
    std::string title;
    UiRect rect;  // screen coordinates
    CWindowWnd* parent = nullptr;
};

// A request to show a native text entry over an edit control while it has the focus.
struct TextEntryRequest {
    UiRect rect;  // client coordinates
    std::string text;
    bool password = false;
    bool read_only = false;
    int max_chars = 255;
    std::string font_family;
    int font_size = 12;
    std::function<void(const std::string&)> on_changed;
    std::function<void()> on_return;
};

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void Show(bool show, bool activate) = 0;
    virtual bool IsShown() const = 0;
    virtual UiRect GetRect() const = 0;  // screen coordinates
    virtual void SetRect(const UiRect& rect) = 0;
    virtual void SetMinSize(UiSize size) = 0;
    virtual void Maximize() = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    virtual bool IsMaximized() const = 0;
    virtual bool IsMinimized() const = 0;
    virtual void Raise() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetOpacity(std::uint8_t alpha) = 0;
    virtual void SetRoundCorner(UiSize ellipse) = 0;
    virtual void Invalidate(const UiRect& rect) = 0;
    virtual void SetTimer(UINT id, UINT elapse_ms) = 0;
    virtual void KillTimer(UINT id) = 0;
    virtual void BeginTextEntry(const TextEntryRequest& request) = 0;
    virtual void EndTextEntry() = 0;
    // The tooltip of the control under the mouse; empty for none.
    virtual void SetToolTip(const std::string& text) = 0;
};

struct MenuItem {
    UINT id = 0;
    std::string text;
    bool separator = false;
    bool enabled = true;  // a disabled item is greyed and cannot be chosen
};

struct PopupMenu {
    std::vector<MenuItem> items;
    void AppendItem(UINT id, std::string text, bool enabled = true) {
        items.push_back({id, std::move(text), false, enabled});
    }
    void AppendSeparator() { items.push_back({0, {}, true, false}); }
};

// A notification-area icon; clicks reach the owner window as its callback message with
// lParam WM_LBUTTONDOWN or WM_RBUTTONUP and wParam the icon id, and so does
// TRAY_EMBEDDING_CHANGED when a notification area takes the icon or lets it go.
inline constexpr LPARAM TRAY_EMBEDDING_CHANGED = 0x0500;
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    virtual void SetTooltip(const std::string& tooltip) = 0;
    // Whether a notification area shows the icon; many desktops have none.
    virtual bool IsEmbedded() const = 0;
};

struct TrayIconParams {
    CWindowWnd* owner = nullptr;
    UINT id = 0;
    UINT callback_message = 0;
    std::string tooltip;
    std::string icon_png;  // PNG bytes; empty for a stock icon
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<NativeWindow> CreateNativeWindow(CWindowWnd& window,
                                                             const WindowCreateParams& params) = 0;
    // Modal: returns IDOK, IDCANCEL, IDYES or IDNO. Timers and posted work go on meanwhile.
    virtual int MessageBox(CWindowWnd* owner, const std::string& text, const std::string& caption,
                           UINT type) = 0;
    // Modal pop-up menu at a screen point; the chosen item's id, 0 when none was chosen.
    virtual UINT TrackPopupMenu(CWindowWnd* owner, const PopupMenu& menu, UiPoint at) = 0;
    virtual std::unique_ptr<TrayIcon> CreateTrayIcon(const TrayIconParams& params) = 0;
    // Modal folder chooser; the chosen folder or nullopt.
    virtual std::optional<std::string> BrowseForFolder(CWindowWnd* owner, const std::string& title,
                                                       const std::string& start_folder) = 0;
    // Opens a URI (a folder as "file://...", "mailto:...", "https://...") with the desktop's
    // default handler; false when none took it.
    virtual bool OpenUri(const std::string& uri) = 0;
    virtual UiPoint GetCursorPos() const = 0;
    virtual UiSize GetScreenSize() const = 0;
    virtual UiRect GetWorkArea() const = 0;
    // Milliseconds of a monotonic clock.
    virtual std::uint64_t NowMs() const = 0;
    // Whether a key (VK_SHIFT, VK_CONTROL, VK_MENU) is down during the current input event.
    virtual bool IsKeyDown(int vk) const = 0;
    virtual int RunMessageLoop() = 0;
    virtual void PostQuitMessage(int exit_code) = 0;
    // Runs `on_end` on the GUI thread when the process is asked to end (SIGTERM, SIGHUP,
    // SIGINT: the desktop session ends, a kill, a closed terminal). Once it ran, those
    // signals end the process the default way again.
    virtual void WatchEndSignals(std::function<void()> on_end) = 0;
    // Called from any thread after work was queued for the GUI thread.
    virtual void WakeUp() = 0;
};

}  // namespace uikit
