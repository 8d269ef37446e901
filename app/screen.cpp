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

}  // namespace app
