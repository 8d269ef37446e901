#include "app/audio/call_recording.h"

#include <filesystem>

#include "app/phone_tables.h"
#include "app/audio/recorder_wiring.h"
#include "app/screen.h"
#include "app/store/system_settings.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "sua/sua.h"
#include "uikit/button.h"
#include "uikit/messages.h"

namespace app {

namespace {

constexpr int kMaxNameSuffix = 99;

struct RecordButtonImages {
    const char* normal;
    const char* hot;
    const char* pushed;
};

// The button shows what a click does next: stop while recording, start otherwise.
RecordButtonImages ImagesFor(bool recording, bool english) {
    if (recording) {
        return english ? RecordButtonImages{"rec_stop_en.png", "rec_start_en.png", "rec_stop_en.png"}
                       : RecordButtonImages{"rec_stop.png", "rec_start.png", "rec_stop.png"};
    }
    return english ? RecordButtonImages{"rec_start_en.png", "rec_stop_en.png", "rec_start_en.png"}
                   : RecordButtonImages{"rec_start.png", "rec_stop.png", "rec_start.png"};
}

void ShowRecordingState(uikit::CButtonUI& button, bool recording) {
    const RecordButtonImages images = ImagesFor(recording, g_settings.lang != 0);
    button.SetNormalImage(images.normal);
    button.SetHotImage(images.hot);
    button.SetPushedImage(images.pushed);
    g_recording = recording;
    ShowControl("rcd_stat", recording);
}

void StopRecording(uikit::CButtonUI& button) {
    ShowRecordingState(button, false);
    if (g_recorderId != -1) sua::recorder_destroy(g_recorderId);
    g_recorderId = -1;
}

bool FileExists(const std::string& path) {
    std::error_code error;
    // A dangling link counts too: writing through it would create a file elsewhere.
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

std::optional<std::string> NewRecordingFile() {
    const std::time_t now = std::time(nullptr);
    std::tm start{};
    localtime_r(&now, &start);
    return RecordingFilePath(g_settings.rcd_path, start, FileExists);
}

void StartRecording(CMainDlgWnd& window, uikit::CButtonUI& button) {
    const std::optional<std::string> path = NewRecordingFile();
    sua::RecorderId recorder = -1;
    if (!path || sua::recorder_create(*path, 0, nullptr, 0, 0, &recorder) != sua::SUCCESS) {
        platform::MessageBox(MessageBoxOwner(&window), SkinText("uistr_rcd_file_err"), "",
                             uikit::MB_OK | uikit::MB_ICONERROR);
        return;
    }
    g_recorderId = recorder;
    ShowRecordingState(button, true);
    ConnectLineToRecorder(g_currentLine);
    sua::conf_connect(sua::SOUND_DEVICE_SLOT, sua::recorder_get_conf_port(g_recorderId));
}

}  // namespace

std::optional<std::string> RecordingFilePath(const std::string& folder, const std::tm& start,
                                             const std::function<bool(const std::string&)>& taken) {
    if (folder.size() > kRecordingFolderMaxBytes) return std::nullopt;
    char stamp[32];
    if (std::strftime(stamp, sizeof(stamp), "%Y_%m_%d_%H%M%S", &start) == 0) return std::nullopt;
    const std::string base = platform::JoinPath(folder, std::string("rcd_") + stamp);
    std::string path = base + ".wav";
    for (int suffix = 2; taken(path); ++suffix) {
        if (suffix > kMaxNameSuffix) return std::nullopt;
        path = base + "_" + std::to_string(suffix) + ".wav";
    }
    return path;
}

void ToggleRecording(CMainDlgWnd& window) {
    auto* button = dynamic_cast<uikit::CButtonUI*>(FindControl("call_rcd"));
    if (!button) return;
    if (g_recording) {
        StopRecording(*button);
    } else {
        StartRecording(window, *button);
    }
}

}  // namespace app
