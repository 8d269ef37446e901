#include "app/shell/window_call_screen.h"

#include "app/shell/main_window.h"
#include "app/screen.h"
#include "uikit/button.h"
#include "uikit/progress.h"

namespace app {

namespace {

class WindowCallScreen final : public CallScreen {
public:
    bool HasControl(std::string_view name) const override { return FindControl(name) != nullptr; }

    std::string Text(std::string_view name) const override {
        const uikit::CControlUI* control = FindControl(name);
        return control ? control->GetText() : std::string();
    }

    void SetText(std::string_view name, const std::string& text) override { SetControlText(name, text); }

    void Show(std::string_view name, bool show) override { ShowControl(name, show); }

    void SetFocus(std::string_view name) override {
        if (uikit::CControlUI* control = FindControl(name)) control->SetFocus();
    }

    void SetProgress(std::string_view name, int value) override {
        if (auto* progress = dynamic_cast<uikit::CProgressUI*>(FindControl(name))) progress->SetValue(value);
    }

    void SelectOption(std::string_view name) override {
        if (auto* option = Option(name)) option->Selected(true);
    }

    void SetOptionImages(std::string_view name, const std::string& selected_image,
                         const std::string& other_image) override {
        uikit::COptionUI* option = Option(name);
        if (!option) return;
        option->SetSelectedImage(selected_image);
        option->SetNormalImage(other_image);
        option->SetHotImage(other_image);
        option->SetFocusedImage(other_image);
    }

    void SetTimer(unsigned id, unsigned period_ms) override {
        if (g_mainWindow) g_mainWindow->SetTimer(id, period_ms);
    }

    void KillTimer(unsigned id) override {
        if (g_mainWindow) g_mainWindow->KillTimer(id);
    }

    void ShowWindowNormal() override {
        if (g_mainWindow) g_mainWindow->ShowWindowCmd(uikit::SW_SHOWNORMAL);
    }

private:
    static uikit::COptionUI* Option(std::string_view name) {
        return dynamic_cast<uikit::COptionUI*>(FindControl(name));
    }
};

}  // namespace

CallScreen& MainWindowCallScreen() {
    static WindowCallScreen screen;
    return screen;
}

}  // namespace app
