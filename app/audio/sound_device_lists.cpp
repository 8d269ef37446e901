#include "app/audio/sound_device_lists.h"

#include <optional>
#include <utility>

#include "app/store/database.h"
#include "app/audio/loop_check.h"
#include "app/screen.h"
#include "app/audio/sound_device_access.h"
#include "app/store/system_settings.h"
#include "app/store/text_encoding.h"
#include "uikit/combo.h"
#include "uikit/list.h"

namespace app {

namespace {

uikit::CComboUI* FindCombo(std::string_view name) { return dynamic_cast<uikit::CComboUI*>(FindControl(name)); }

void FillCombo(std::string_view name, const std::vector<SoundDeviceRow>& rows) {
    uikit::CComboUI* combo = FindCombo(name);
    if (!combo) return;
    combo->RemoveAll();
    // The rows' font markup is drawn in the drop-down and in the combo's own box.
    combo->ApplyAttributeList("itemshowhtml=\"true\"");
    for (const SoundDeviceRow& row : rows) {
        auto* item = new uikit::CListLabelElementUI;
        item->SetFixedHeight(22);
        item->SetText(row.text);
        item->SetUserData(std::to_string(row.device));
        combo->Add(item);
    }
}

void SelectComboRow(std::string_view name, int row) {
    if (uikit::CComboUI* combo = FindCombo(name); combo && row >= 0) combo->SelectItem(row);
}

// The device index of the combo's selected row; -1 when none is selected.
int SelectedDevice(std::string_view name) {
    uikit::CComboUI* combo = FindCombo(name);
    if (!combo || combo->GetCurSel() < 0) return -1;
    uikit::CControlUI* row = combo->GetItemAt(combo->GetCurSel());
    return row ? ParseNumber(row->GetUserData()) : -1;
}

// The name the settings keep for the device; none for an index outside the list.
std::optional<std::string> StoredDeviceName(const std::vector<sua::SndDevInfo>& devices,
                                            int device) {
    if (device < 0 || device >= static_cast<int>(devices.size())) return std::nullopt;
    return CutToBytes(devices[static_cast<size_t>(device)].name, kDeviceNameMaxBytes);
}

}  // namespace

std::string SoundDeviceRowText(std::string_view device_name) {
    return "{f 3}" + AnsiToWide(CutToBytes(device_name, kSoundDeviceRowNameMaxBytes)) + "{/f}";
}

SoundDeviceRows BuildSoundDeviceRows(std::span<const sua::SndDevInfo> devices, SoundDevicePair in_use) {
    SoundDeviceRows rows;
    for (size_t i = 0; i < devices.size(); ++i) {
        const int device = static_cast<int>(i);
        const std::string text = SoundDeviceRowText(devices[i].name);
        if (devices[i].input_count != 0) {
            if (device == in_use.capture) rows.microphone_selected = static_cast<int>(rows.microphones.size());
            rows.microphones.push_back({text, device});
        }
        if (devices[i].output_count != 0) {
            if (device == in_use.playback) rows.speaker_selected = static_cast<int>(rows.speakers.size());
            rows.speakers.push_back({text, device});
        }
    }
    return rows;
}

void FillSoundDeviceLists(CMainDlgWnd& window) {
    // A loop test left running would go on with no button that says so.
    if (IsHardwareTestRunning(window)) SetHardwareTest(window, false);
    SoundDeviceAccess& access = SoundDevices();
    const SoundDevicePair in_use = access.Current();
    const std::vector<sua::SndDevInfo> devices = access.List();
    const SoundDeviceRows rows = BuildSoundDeviceRows(devices, in_use);
    FillCombo("mic_list", rows.microphones);
    FillCombo("spk_list", rows.speakers);
    SelectComboRow("mic_list", rows.microphone_selected);
    SelectComboRow("spk_list", rows.speaker_selected);
}

void OnSoundDeviceSelected() {
    const SoundDevicePair chosen{SelectedDevice("mic_list"), SelectedDevice("spk_list")};
    SoundDeviceAccess& access = SoundDevices();
    access.Use(chosen);
    const std::vector<sua::SndDevInfo> devices = access.List();
    if (auto name = StoredDeviceName(devices, chosen.capture)) {
        StoreMicrophoneDevice(std::move(*name));
    }
    if (auto name = StoredDeviceName(devices, chosen.playback)) {
        StoreSpeakerDevice(std::move(*name));
    }
}

}  // namespace app
