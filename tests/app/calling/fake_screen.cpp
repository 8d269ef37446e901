#include "tests/app/calling/fake_screen.h"

#include "app/calling/lines.h"

using namespace app;

FakeScreen::FakeScreen() {
    for (const char* name : {"line_1", "line_2", "line_3", "edit_dialnum", "stat_callout", "stat_callin",
                             "stat_callin_tag", "stat_inter", "btn_dial", "btn_hang", "btn_connect",
                             "mic_detect", "spk_detect"})
        controls[name] = FakeControl{};
    const std::pair<const char*, const char*> words[] = {
        {"uistr_call_tring", "Call Inviting"},
        {"uistr_call_incoming", "Incoming Call"},
        {"uistr_call_tone", "Call Setup：Prompt Voice"},
        {"uistr_call_ring", "Ringing.."},
        {"uistr_call_connecting", "Call Connecting.."},
        {"uistr_call_connected", "Call setup：00:00:00"},
        {"uistr_call_callin", "%s Calling in"},
        {"uistr_call_missing", "%s Not Answered"},
        {"uistr_call_str_ci", "Calling in"},
        {"uistr_call_str_ms", "Not Answered"},
        {"uistr_call_process", "Call Processing.."},
        {"uistr_call_est", "Talking：%s"},
    };
    for (const auto& [name, text] : words) {
        controls[name].text = text;
        controls[name].visible = false;
    }
    controls["line_1"].selected = true;
    on_select_changed = [](const std::string& name) { OnLineOptionSelected(name); };
}

std::string FakeScreen::Text(std::string_view name) const {
    const auto found = controls.find(std::string(name));
    return found == controls.end() ? std::string() : found->second.text;
}

void FakeScreen::SetText(std::string_view name, const std::string& text) {
    if (HasControl(name)) controls[std::string(name)].text = text;
}

void FakeScreen::Show(std::string_view name, bool show) {
    if (HasControl(name)) controls[std::string(name)].visible = show;
}

void FakeScreen::SetProgress(std::string_view name, int value) {
    if (HasControl(name)) controls[std::string(name)].progress = value;
}

void FakeScreen::SelectOption(std::string_view name) {
    if (!HasControl(name) || controls[std::string(name)].selected) return;
    for (auto& [other, control] : controls)
        if (other.rfind("line_", 0) == 0) control.selected = false;
    controls[std::string(name)].selected = true;
    if (on_select_changed) on_select_changed(std::string(name));
}

void FakeScreen::SetOptionImages(std::string_view name, const std::string& selected_image,
                                 const std::string& other_image) {
    if (!HasControl(name)) return;
    controls[std::string(name)].selected_image = selected_image;
    controls[std::string(name)].other_image = other_image;
}

std::string FakeScreen::Buttons() const {
    std::string shown;
    for (const auto& [name, word] : {std::pair{"btn_dial", "dial"}, {"btn_hang", "hang"}, {"btn_connect", "connect"}}) {
        if (!Visible(name)) continue;
        if (!shown.empty()) shown += ' ';
        shown += word;
    }
    return shown;
}
