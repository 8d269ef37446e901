/*
 * Implements a backend with no display, so windows can be driven from code: geometry lives in
 * memory, input helpers turn clicks, keys and text into window messages, and dialogs and menus are
 * logged and answered by a responder or a default. Timers run on a virtual clock that moves only
 * through AdvanceClock. A text entry begun on a window takes that window's keys and typed text
 * until it is ended or the window goes away. Each HeadlessWindow sends its timers, entries and
 * invalidations to the backend, and on destruction tells the backend to forget them.
 */
#include "uikit/headless/headless_backend.h"

#include "uikit/kit.h"
#include "uikit/messages.h"
#include "uikit/window.h"

namespace uikit::headless {
namespace {

// UTF-8 continuation bytes match 10xxxxxx; for 0xA9, 0xA9 & 0xC0 == 0x80.
bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Counts code points by counting lead bytes, so "é" (C3 A9) counts 1.
std::size_t CharCount(const std::string& utf8) {
    std::size_t count = 0;
    for (char byte : utf8)
        if (!IsContinuation(byte)) ++count;
    return count;
}

// Enter activates the entry and Backspace erases its last character; other keys do nothing
// there, and none reaches the window.
void EntryKey(HeadlessBackend::TextEntry& entry, int vk) {
    if (vk == VK_RETURN && entry.request.on_return) {
        entry.request.on_return();
    } else if (vk == VK_BACK && !entry.request.read_only && !entry.text.empty()) {
        // Steps back over continuation bytes so a whole character goes: for "aé" (61 C3 A9), cut
        // moves from 2 to 1 and the text becomes "a".
        std::size_t cut = entry.text.size() - 1;
        while (cut > 0 && IsContinuation(entry.text[cut])) --cut;
        entry.text.resize(cut);
        if (entry.request.on_changed) entry.request.on_changed(entry.text);
    }
}

// Appends whole characters until the entry holds max_chars; with max_chars 3 and text "ab", typing
// "cd" adds only "c". on_changed fires even when nothing fit.
void EntryText(HeadlessBackend::TextEntry& entry, const std::string& utf8) {
    if (entry.request.read_only) return;
    std::size_t count = CharCount(entry.text);
    for (std::size_t i = 0; i < utf8.size() && count < static_cast<std::size_t>(entry.request.max_chars);) {
        std::size_t next = i + 1;
        while (next < utf8.size() && IsContinuation(utf8[next])) ++next;
        entry.text += utf8.substr(i, next - i);
        ++count;
        i = next;
    }
    if (entry.request.on_changed) entry.request.on_changed(entry.text);
}

// Keeps show, maximize and minimize state in memory. Only maximizing and restoring from maximized
// send WM_SIZE to the window.
class HeadlessWindow : public NativeWindow {
public:
    HeadlessWindow(HeadlessBackend& backend, CWindowWnd& window, const UiRect& rect)
        : backend_(backend), window_(window), rect_(rect) {}
    ~HeadlessWindow() override { backend_.ForgetWindow(&window_); }

    void Show(bool show, bool) override {
        shown_ = show;
        if (show) minimized_ = false;
    }
    bool IsShown() const override { return shown_; }
    UiRect GetRect() const override { return rect_; }
    void SetRect(const UiRect& rect) override { rect_ = rect; }
    void SetMinSize(UiSize size) override { min_size_ = size; }
    // The early return keeps restore_rect_ from being overwritten by the work area on a second
    // call.
    void Maximize() override {
        if (maximized_) return;
        restore_rect_ = rect_;
        rect_ = backend_.GetWorkArea();
        maximized_ = true;
        window_.SendMessage(WM_SIZE, SIZE_MAXIMIZED,
                            MAKELPARAM_XY(rect_.Width(), rect_.Height()));
    }
    void Minimize() override { minimized_ = true; }
    // Always clears minimized, but only leaving the maximized state restores the saved rect and
    // reports it.
    void Restore() override {
        minimized_ = false;
        if (!maximized_) return;
        maximized_ = false;
        rect_ = restore_rect_;
        window_.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM_XY(rect_.Width(), rect_.Height()));
    }
    bool IsMaximized() const override { return maximized_; }
    bool IsMinimized() const override { return minimized_; }
    void Raise() override {}
    void SetTitle(const std::string&) override {}
    void SetOpacity(std::uint8_t) override {}
    void SetRoundCorner(UiSize) override {}
    // Records the area for TakeInvalidated; nothing is painted.
    void Invalidate(const UiRect& rect) override { backend_.NoteInvalidated(&window_, rect); }
    void SetTimer(UINT id, UINT elapse_ms) override {
        backend_.SetWindowTimer(&window_, id, elapse_ms);
    }
    void KillTimer(UINT id) override { backend_.KillWindowTimer(&window_, id); }
    void BeginTextEntry(const TextEntryRequest& request) override { backend_.BeginTextEntry(&window_, request); }
    void EndTextEntry() override { backend_.EndTextEntry(&window_); }
    void SetToolTip(const std::string&) override {}

private:
    HeadlessBackend& backend_;
    CWindowWnd& window_;
    UiRect rect_;
    UiRect restore_rect_;
    UiSize min_size_;
    bool shown_ = false;
    bool maximized_ = false;
    bool minimized_ = false;
};

// Registers with the backend for its lifetime; IsEmbedded follows the flag set by SetTrayEmbedded.
class HeadlessTray : public TrayIcon {
public:
    HeadlessTray(HeadlessBackend& backend, const TrayIconParams& params) : backend_(backend) {
        backend_.AddTray(this, params);
    }
    ~HeadlessTray() override { backend_.ForgetTray(this); }
    void SetTooltip(const std::string&) override {}
    bool IsEmbedded() const override { return backend_.TrayEmbedded(); }

private:
    HeadlessBackend& backend_;
};

// With no responder, two-button boxes get their negative answer: MB_OKCANCEL gives IDCANCEL,
// MB_YESNO gives IDNO, and all others give IDOK.
int DefaultAnswer(UINT type) {
    switch (type & MB_BUTTON_MASK) {
        case MB_OKCANCEL: return IDCANCEL;
        case MB_YESNO: return IDNO;
        default: return IDOK;
    }
}

}  // namespace

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

// Clears only the call logs; timers, entries, invalidations and trays stay.
void HeadlessBackend::ClearLog() {
    message_boxes_.clear();
    menus_.clear();
    folders_.clear();
    opened_uris_.clear();
}

std::size_t HeadlessBackend::Pump() { return RunPostedWork(); }

// Clears the handler before calling it, so it fires at most once and a handler set during the call
// survives.
bool HeadlessBackend::DeliverEndSignal() {
    if (!on_end_) return false;
    const std::function<void()> on_end = std::move(on_end_);
    on_end_ = nullptr;
    on_end();
    return true;
}

// Fires due timers one at a time, earliest first, with ties going to the earlier SetWindowTimer
// call. It rescans after each firing because a handler may change the timers. Timers of period 10
// and 25 set at 0 and advanced by 30 fire at 10, 20, 25 and 30.
void HeadlessBackend::AdvanceClock(std::uint64_t ms) {
    std::uint64_t target = now_ + ms;
    while (true) {
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > target) continue;
            if (next == timers_.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.order < next->second.order)) {
                next = it;
            }
        }
        if (next == timers_.end()) break;
        CWindowWnd* window = next->first.first;
        UINT id = next->first.second;
        now_ = next->second.due;
        // Rescheduling before the message lets a handler's SetTimer or KillTimer replace or remove
        // the entry.
        next->second.due += next->second.period;
        window->SendMessage(WM_TIMER, id, 0);
        // Runs work posted by the handler at the simulated time it was posted.
        Pump();
    }
    now_ = target;
    Pump();
}

// Gives the stored period, in which an elapse of 0 appears as 1.
std::optional<UINT> HeadlessBackend::TimerPeriod(const CWindowWnd* window, UINT id) const {
    auto found = timers_.find({const_cast<CWindowWnd*>(window), id});
    if (found == timers_.end()) return std::nullopt;
    return found->second.period;
}

void HeadlessBackend::SetScreen(UiSize screen, UiRect work_area) {
    screen_ = screen;
    work_area_ = work_area;
}

void HeadlessBackend::SetKeyDown(int vk, bool down) { keys_down_[vk] = down; }

// Keys never set count as up.
bool HeadlessBackend::IsKeyDown(int vk) const {
    auto found = keys_down_.find(vk);
    return found != keys_down_.end() && found->second;
}

// Hit-tests at screen coordinates as a real press would, then sends down and up at client
// coordinates.
void HeadlessBackend::Click(CWindowWnd& window, UiPoint point) {
    UiPoint screen = window.ClientToScreen(point);
    LRESULT hit = window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM_XY(screen.x, screen.y));
    if (hit != HTCLIENT) return;  // a press there starts a move or resize, not a click
    window.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM_XY(point.x, point.y));
    window.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM_XY(point.x, point.y));
}

// Sends the double-click messages even when the hit test rejected the first click.
void HeadlessBackend::DoubleClick(CWindowWnd& window, UiPoint point) {
    Click(window, point);
    window.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM_XY(point.x, point.y));
    window.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM_XY(point.x, point.y));
}

void HeadlessBackend::MouseMove(CWindowWnd& window, UiPoint point) {
    window.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM_XY(point.x, point.y));
}

// Puts the delta in the high word of wParam, as WM_MOUSEWHEEL does; -120 becomes 0xFF88, giving
// wParam 0xFF880000. lParam and cursor_ hold screen coordinates.
void HeadlessBackend::Wheel(CWindowWnd& window, UiPoint point, int delta) {
    UiPoint screen = window.ClientToScreen(point);
    cursor_ = screen;
    WPARAM wParam = static_cast<WPARAM>(static_cast<std::uint16_t>(delta)) << 16;
    window.SendMessage(WM_MOUSEWHEEL, wParam, MAKELPARAM_XY(screen.x, screen.y));
}

// Replaces any entry already on the window; editing starts from request.text.
void HeadlessBackend::BeginTextEntry(CWindowWnd* window, const TextEntryRequest& request) {
    entries_[window] = {request, request.text};
}

void HeadlessBackend::EndTextEntry(CWindowWnd* window) { entries_.erase(window); }

// While an entry is active, every key except Tab goes to the entry only. Without one, the window
// gets key-down and key-up back to back.
void HeadlessBackend::KeyDown(CWindowWnd& window, int vk) {
    auto entry = entries_.find(&window);
    if (entry != entries_.end() && vk != VK_TAB) {
        EntryKey(entry->second, vk);
        return;
    }
    window.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
    window.SendMessage(WM_KEYUP, static_cast<WPARAM>(vk), 0);
}

void HeadlessBackend::TypeText(CWindowWnd& window, const std::string& utf8) {
    if (auto entry = entries_.find(&window); entry != entries_.end()) {
        EntryText(entry->second, utf8);
        return;
    }
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        // Lead bytes below 0xE0 start 2-byte sequences, those below 0xF0 start 3-byte ones, and
        // the rest start 4-byte ones. The mask 0x3F >> (length - 1) keeps 0x1F, 0x0F or 0x07
        // payload bits.
        int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        std::uint32_t cp = length == 1 ? byte : byte & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            // For "é" (C3 A9): 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 = 0xE9. A sequence cut short
            // by the end of the string keeps the bits read so far.
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        window.SendMessage(WM_CHAR, cp, 0);
    }
}

std::unique_ptr<NativeWindow> HeadlessBackend::CreateNativeWindow(CWindowWnd& window,
                                                                  const WindowCreateParams& params) {
    return std::make_unique<HeadlessWindow>(*this, window, params.rect);
}

// Logs the call before answering, so the responder sees it already in the log.
int HeadlessBackend::MessageBox(CWindowWnd* owner, const std::string& text,
                                const std::string& caption, UINT type) {
    MessageBoxCall call{owner, text, caption, type};
    message_boxes_.push_back(call);
    // As in a modal loop, queued work runs while the box is up.
    Pump();
    return responder_.message_box ? responder_.message_box(call) : DefaultAnswer(type);
}

// Returns 0 without a responder. A chosen id counts only if it matches an enabled, non-separator
// item.
UINT HeadlessBackend::TrackPopupMenu(CWindowWnd* owner, const PopupMenu& menu, UiPoint at) {
    MenuCall call{owner, menu, at};
    menus_.push_back(call);
    if (!responder_.menu) return 0;
    UINT chosen = responder_.menu(call);
    // Only an enabled item can be chosen.
    for (const MenuItem& item : menu.items) {
        if (!item.separator && item.enabled && item.id == chosen) return chosen;
    }
    return 0;
}

std::unique_ptr<TrayIcon> HeadlessBackend::CreateTrayIcon(const TrayIconParams& params) {
    return std::make_unique<HeadlessTray>(*this, params);
}

// Does nothing when the flag is unchanged. Otherwise each tray's owner gets its callback message
// with the tray id as wParam and TRAY_EMBEDDING_CHANGED as lParam.
void HeadlessBackend::SetTrayEmbedded(bool embedded) {
    if (embedded == tray_embedded_) return;
    tray_embedded_ = embedded;
    const auto trays = trays_;  // an owner may drop its icon meanwhile
    for (const auto& [tray, params] : trays) {
        if (!params.owner) continue;
        params.owner->SendMessage(params.callback_message, params.id, TRAY_EMBEDDING_CHANGED);
    }
}

std::optional<std::string> HeadlessBackend::BrowseForFolder(CWindowWnd* owner,
                                                            const std::string& title,
                                                            const std::string& start_folder) {
    FolderCall call{owner, title, start_folder};
    folders_.push_back(call);
    return responder_.folder ? responder_.folder(call) : std::nullopt;
}

// Logs the URI and returns whatever result was configured, without opening anything.
bool HeadlessBackend::OpenUri(const std::string& uri) {
    opened_uris_.push_back(uri);
    return open_uri_result_;
}

// Returns once PostQuitMessage is called or Pump finds no work, so an idle loop ends instead of
// blocking. It returns 0 when no quit was posted.
int HeadlessBackend::RunMessageLoop() {
    quit_code_.reset();
    while (!quit_code_ && Pump() > 0) {
    }
    return quit_code_.value_or(0);
}

void HeadlessBackend::PostQuitMessage(int exit_code) { quit_code_ = exit_code; }

void HeadlessBackend::SetWindowTimer(CWindowWnd* window, UINT id, UINT elapse_ms) {
    // A zero period would never move a timer's due time, so AdvanceClock would keep firing it; it
    // is raised to 1 ms. Setting an existing id restarts it from now with a new tie order.
    UINT period = elapse_ms > 0 ? elapse_ms : 1;
    timers_[{window, id}] = Timer{period, now_ + period, timer_order_++};
}

void HeadlessBackend::KillWindowTimer(CWindowWnd* window, UINT id) { timers_.erase({window, id}); }

void HeadlessBackend::NoteInvalidated(const CWindowWnd* window, const UiRect& rect) {
    invalidated_[window].push_back(rect);
}

// Hands over and clears the rects gathered since the last call.
std::vector<UiRect> HeadlessBackend::TakeInvalidated(const CWindowWnd* window) {
    auto found = invalidated_.find(window);
    if (found == invalidated_.end()) return {};
    std::vector<UiRect> rects = std::move(found->second);
    invalidated_.erase(found);
    return rects;
}

// Drops the window's entry, all of its timers and its pending invalidations, so no message targets
// a destroyed window.
void HeadlessBackend::ForgetWindow(CWindowWnd* window) {
    entries_.erase(window);
    for (auto it = timers_.begin(); it != timers_.end();) {
        it = it->first.first == window ? timers_.erase(it) : std::next(it);
    }
    invalidated_.erase(window);
}

// Null when the active backend is of another kind.
HeadlessBackend* Active() { return dynamic_cast<HeadlessBackend*>(ActiveBackend()); }

}  // namespace uikit::headless
