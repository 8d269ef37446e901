// The backend without a display, for tests: windows, timers and notifications work; message
// boxes, menus and the folder chooser are answered by a scripted responder; time stands still
// until the test advances the manual clock; posted work runs when the test pumps it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "uikit/backend.h"

namespace uikit::headless {

struct MessageBoxCall {
    CWindowWnd* owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0;
};

struct MenuCall {
    CWindowWnd* owner = nullptr;
    PopupMenu menu;
    UiPoint at;
};

struct FolderCall {
    CWindowWnd* owner = nullptr;
    std::string title;
    std::string start_folder;
};

// Unset answers: a message box is answered IDOK for MB_OK, IDCANCEL for MB_OKCANCEL and IDNO
// for MB_YESNO; a menu is dismissed (0); the folder chooser is cancelled.
struct Responder {
    std::function<int(const MessageBoxCall&)> message_box;
    std::function<UINT(const MenuCall&)> menu;
    std::function<std::optional<std::string>(const FolderCall&)> folder;
};

class HeadlessBackend : public Backend {
public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    void SetResponder(Responder responder) { responder_ = std::move(responder); }
    const std::vector<MessageBoxCall>& MessageBoxes() const { return message_boxes_; }
    const std::vector<MenuCall>& Menus() const { return menus_; }
    const std::vector<FolderCall>& FolderRequests() const { return folders_; }
    const std::vector<std::string>& OpenedUris() const { return opened_uris_; }
    void ClearLog();

    // Moves the manual clock forward; every timer that falls due fires in time order (a timer
    // due several times fires several times), each WM_TIMER handled before the next. Posted
    // work runs after each tick.
    void AdvanceClock(std::uint64_t ms);
    // Runs posted work until none is left; returns how many items ran.
    std::size_t Pump();
    // Whether a timer with this id runs on the window, and its period.
    std::optional<UINT> TimerPeriod(const CWindowWnd* window, UINT id) const;
    // The rectangles the window asked to repaint since the last call, in order.
    std::vector<UiRect> TakeInvalidated(const CWindowWnd* window);

    void SetScreen(UiSize screen, UiRect work_area);
    void SetCursorPos(UiPoint point) { cursor_ = point; }
    void SetKeyDown(int vk, bool down);
    void SetOpenUriResult(bool accepted) { open_uri_result_ = accepted; }
    // Whether the tray icons show in a notification area (they do unless told otherwise); a
    // change is reported to each icon's owner.
    void SetTrayEmbedded(bool embedded);
    bool TrayEmbedded() const { return tray_embedded_; }

    // Input as a user would give it, in client coordinates of the window. The messages go
    // through the window's own message map.
    void Click(CWindowWnd& window, UiPoint point);
    void DoubleClick(CWindowWnd& window, UiPoint point);
    void MouseMove(CWindowWnd& window, UiPoint point);
    void Wheel(CWindowWnd& window, UiPoint point, int delta);
    // While an edit control of the window has its text entry, keys and text go to that entry,
    // as a desktop entry takes them: only Tab still reaches the window.
    void KeyDown(CWindowWnd& window, int vk);
    void TypeText(CWindowWnd& window, const std::string& utf8);

    std::unique_ptr<NativeWindow> CreateNativeWindow(CWindowWnd& window,
                                                     const WindowCreateParams& params) override;
    int MessageBox(CWindowWnd* owner, const std::string& text, const std::string& caption,
                   UINT type) override;
    UINT TrackPopupMenu(CWindowWnd* owner, const PopupMenu& menu, UiPoint at) override;
    std::unique_ptr<TrayIcon> CreateTrayIcon(const TrayIconParams& params) override;
    std::optional<std::string> BrowseForFolder(CWindowWnd* owner, const std::string& title,
                                               const std::string& start_folder) override;
    bool OpenUri(const std::string& uri) override;
    UiPoint GetCursorPos() const override { return cursor_; }
    UiSize GetScreenSize() const override { return screen_; }
    UiRect GetWorkArea() const override { return work_area_; }
    std::uint64_t NowMs() const override { return now_; }
    bool IsKeyDown(int vk) const override;
    int RunMessageLoop() override;
    void PostQuitMessage(int exit_code) override;
    // Signals are not taken over here: a test delivers one with DeliverEndSignal.
    void WatchEndSignals(std::function<void()> on_end) override { on_end_ = std::move(on_end); }
    // As if SIGTERM reached the process; false when nothing watched for it.
    bool DeliverEndSignal();
    void WakeUp() override {}

    // Used by the headless windows.
    void SetWindowTimer(CWindowWnd* window, UINT id, UINT elapse_ms);
    void KillWindowTimer(CWindowWnd* window, UINT id);
    void NoteInvalidated(const CWindowWnd* window, const UiRect& rect);
    void ForgetWindow(CWindowWnd* window);
    // The text entry of a focused edit control, with the text typed into it so far.
    struct TextEntry {
        TextEntryRequest request;
        std::string text;
    };
    void BeginTextEntry(CWindowWnd* window, const TextEntryRequest& request);
    void EndTextEntry(CWindowWnd* window);
    // Used by the headless tray icons.
    void AddTray(const TrayIcon* tray, const TrayIconParams& params) { trays_[tray] = params; }
    void ForgetTray(const TrayIcon* tray) { trays_.erase(tray); }

private:
    struct Timer {
        UINT period;
        std::uint64_t due;
        std::uint64_t order;  // ties fire in the order the timers were set
    };
    Responder responder_;
    std::vector<MessageBoxCall> message_boxes_;
    std::vector<MenuCall> menus_;
    std::vector<FolderCall> folders_;
    std::vector<std::string> opened_uris_;
    std::map<std::pair<CWindowWnd*, UINT>, Timer> timers_;
    std::map<const CWindowWnd*, std::vector<UiRect>> invalidated_;
    std::uint64_t now_ = 0;
    std::uint64_t timer_order_ = 0;
    UiSize screen_{1280, 1024};
    UiRect work_area_{0, 0, 1280, 1024};
    UiPoint cursor_;
    std::map<int, bool> keys_down_;
    std::map<CWindowWnd*, TextEntry> entries_;
    bool open_uri_result_ = true;
    bool tray_embedded_ = true;
    std::map<const TrayIcon*, TrayIconParams> trays_;
    std::function<void()> on_end_;
    std::optional<int> quit_code_;
};

// The active backend when it is the headless one, else null.
HeadlessBackend* Active();

}  // namespace uikit::headless
