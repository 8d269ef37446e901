#include "app/settings/advanced_settings.h"

#include <string>

#include "app/settings/port_text.h"
#include "app/screen.h"
#include "app/store/system_settings.h"
#include "app/store/text_encoding.h"
#include "platform/open_folder.h"
#include "platform/shell.h"
#include "sua/sua.h"
#include "uikit/button.h"
#include "uikit/combo.h"

namespace app {

namespace {

// The folder is shown whole: room for the longest stored folder.
constexpr size_t kFolderTextCapacity = kRecordPathMaxBytes + 1;
constexpr uint8_t kRedPriority = 255;

void SetFormText(const char* name, const std::string& text) {
    if (uikit::CControlUI* control = FindControl(name)) {
        control->SetText(text);
        control->Invalidate();
    }
}

std::string FormText(const char* name) {
    uikit::CControlUI* control = FindControl(name);
    return control ? control->GetText() : std::string();
}

uikit::COptionUI* RedOption() { return dynamic_cast<uikit::COptionUI*>(FindControl("rtp_red")); }
uikit::CComboUI* LanguageCombo() { return dynamic_cast<uikit::CComboUI*>(FindControl("lang_list")); }

}  // namespace

void FillAdvancedSettings() {
    SetFormText("sip_port", std::to_string(g_settings.local_sip_port));
    SetFormText("rtp_port", std::to_string(g_settings.local_rtp_port_start));
    SetFormText("rcd_path", AnsiToWide(g_settings.rcd_path, kFolderTextCapacity));
    if (uikit::COptionUI* red = RedOption()) red->Selected(g_settings.rtp_red);
    // Any language but 0 is the English layout, the second item.
    if (uikit::CComboUI* language = LanguageCombo()) language->SelectItem(g_settings.lang != 0 ? 1 : 0);
}

void ApplyAdvancedSettings() {
    if (uikit::COptionUI* red = RedOption()) StoreRedundancyCodec(red->IsSelected());
    sua::codec_set_priority("red", g_settings.rtp_red ? kRedPriority : 0);
    StoreLocalPorts(PortFromText(FormText("sip_port"), kDefaultSipPort),
                    PortFromText(FormText("rtp_port"), kDefaultRtpPortStart));
    StoreRecordingFolder(CutToBytes(WideToAnsi(FormText("rcd_path")), kRecordPathMaxBytes));
    if (uikit::CComboUI* language = LanguageCombo(); language && language->GetCurSel() >= 0) {
        StoreLanguage(language->GetCurSel());
    }
}

void ChooseRecordingFolder(CMainDlgWnd& window) {
    const std::optional<std::string> folder =
        platform::BrowseForFolder(MessageBoxOwner(&window), "", "");
    if (!folder || folder->empty()) return;
    SetFormText("rcd_path", *folder);
}

void OpenRecordingFolder() {
    platform::OpenFolder(AnsiToWide(g_settings.rcd_path, kFolderTextCapacity));
}

}  // namespace app
