// What the calling code changes on the main window: controls found by name, the window's
// timers and the window itself. The window provides the real one; tests provide their own.
#pragma once

#include <string>
#include <string_view>

namespace app {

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
