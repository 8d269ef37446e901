// What every feature needs of the main window: its controls by name, the words of the active
// layout, its timers, the owner for message boxes and the two feature flags the window keeps.
// Only the shell knows the window class itself. The calling code reaches the window through
// Screen(), which the shell builds on these same look-ups and tests replace with their own.
#pragma once

#include <string>
#include <string_view>

#include "app/phone_tables.h"
#include "uikit/control.h"
#include "uikit/paint_manager.h"
#include "uikit/window.h"

namespace app {

class CMainDlgWnd;

// Words of the active layout: hidden labels ("uistr_...") whose texts the code shows, read
// again at every use so the layout's language is the only localisation.
// The text of the named label of the main window; "" when the layout has no such label.
std::string SkinText(std::string_view label_name);

// Searches below a control for one with this name; the start control itself counts only when
// it is not a container.
uikit::CControlUI* FindChildControl(uikit::CControlUI* control, std::string_view name);

// Main window controls by name; nullptr when missing or before the window exists.
uikit::CControlUI* FindControl(std::string_view name);
void ShowControl(std::string_view name, bool show);
void EnableControl(std::string_view name, bool enable);
void SetControlText(std::string_view name, const std::string& text);

// Timers of the main window.
enum WindowTimer : uikit::UINT {
    TIMER_STATUS = 1,
    TIMER_TALK_TIME = 2,
    TIMER_LEVEL_METER = 4,
    TIMER_DELETE_HISTORY = 5,
    TIMER_DELETE_CONTACT = 6,
    TIMER_DELETE_ACCOUNT = 7,
    TIMER_STARTUP = 100,
    TIMER_REREGISTER = 101,
};
constexpr unsigned kTalkTimePeriodMs = 1000;
// One meter timer, two paces: fast while the current line talks, slower when only the volume
// panel started it. Whoever starts it last sets the pace.
constexpr unsigned kLevelMeterCallPeriodMs = 100;
constexpr unsigned kLevelMeterPanelPeriodMs = 300;

void SetWindowTimer(CMainDlgWnd& window, WindowTimer id, unsigned period_ms);
void KillWindowTimer(CMainDlgWnd& window, WindowTimer id);

// The owner to give message boxes and pickers; nullptr (no owner) without a window.
uikit::HWND MessageBoxOwner(CMainDlgWnd* window);

// The account form edits the selected account rather than adding one.
bool IsEditMode(const CMainDlgWnd& window);
void SetEditMode(CMainDlgWnd& window, bool on);
// The hardware loop check runs.
bool IsHardwareTestRunning(const CMainDlgWnd& window);
void SetHardwareTestRunning(CMainDlgWnd& window, bool on);

// What the calling code changes on the main window: controls found by name, the window's
// timers and the window itself. The window provides the real one; tests provide their own.
class CallScreen {
public:
    virtual ~CallScreen() = default;

    virtual bool HasControl(std::string_view name) const = 0;
    // "" for a missing control. Skin texts are read this way, at every use.
    virtual std::string Text(std::string_view name) const = 0;
    virtual void SetText(std::string_view name, const std::string& text) = 0;
    virtual void Show(std::string_view name, bool show) = 0;
    virtual void SetFocus(std::string_view name) = 0;
    virtual void SetProgress(std::string_view name, int value) = 0;
    // Marks an option of a group selected; the kit may report "selectchanged" at once.
    virtual void SelectOption(std::string_view name) = 0;
    // The option's selected image and its normal, hot and focused image.
    virtual void SetOptionImages(std::string_view name, const std::string& selected_image,
                                 const std::string& other_image) = 0;
    virtual void SetTimer(unsigned id, unsigned period_ms) = 0;
    virtual void KillTimer(unsigned id) = 0;
    // Brings the window back when it was hidden to the tray.
    virtual void ShowWindowNormal() = 0;
};

// The screen the calling code acts on (g_services.screen); a screen that does nothing until
// the window sets one.
CallScreen& Screen();

}  // namespace app
