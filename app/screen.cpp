#include "app/screen.h"

namespace app {

uikit::CControlUI* FindControl(std::string_view name) {
    return g_paintManager ? g_paintManager->FindControl(name) : nullptr;
}

std::string SkinText(std::string_view label_name) {
    uikit::CControlUI* label = FindControl(label_name);
    return label ? label->GetText() : std::string();
}

void ShowControl(std::string_view name, bool show) {
    if (uikit::CControlUI* control = FindControl(name)) control->SetVisible(show);
}

void EnableControl(std::string_view name, bool enable) {
    if (uikit::CControlUI* control = FindControl(name)) control->SetEnabled(enable);
}

void SetControlText(std::string_view name, const std::string& text) {
    if (uikit::CControlUI* control = FindControl(name)) control->SetText(text);
}

uikit::CControlUI* FindChildControl(uikit::CControlUI* control, std::string_view name) {
    if (!control) return nullptr;
    const std::string class_name = control->GetClass();
    const bool is_container = class_name.find("Container") != std::string::npos ||
                              class_name.find("Layout") != std::string::npos;
    if (!is_container) return control->GetName() == name ? control : nullptr;
    for (int i = 0; i < control->GetChildCount(); ++i) {
        uikit::CControlUI* item = control->GetChildAt(i);
        if (item && item->GetName() == name) return item;
        if (uikit::CControlUI* found = FindChildControl(item, name)) return found;
    }
    return nullptr;
}

namespace {

class NoScreen final : public CallScreen {
public:
    bool HasControl(std::string_view) const override { return false; }
    std::string Text(std::string_view) const override { return {}; }
    void SetText(std::string_view, const std::string&) override {}
    void Show(std::string_view, bool) override {}
    void SetFocus(std::string_view) override {}
    void SetProgress(std::string_view, int) override {}
    void SelectOption(std::string_view) override {}
    void SetOptionImages(std::string_view, const std::string&, const std::string&) override {}
    void SetTimer(unsigned, unsigned) override {}
    void KillTimer(unsigned) override {}
    void ShowWindowNormal() override {}
};

NoScreen g_noScreen;

}  // namespace

CallScreen& Screen() { return g_services.screen ? *g_services.screen : g_noScreen; }

}  // namespace app
