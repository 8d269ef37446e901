// Recording to WAV files: the microphone and the current line's call, through the engine's
// recorder, started and stopped by the call_rcd button.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace app {

class CMainDlgWnd;

// Longest recording folder in bytes: the folder, a separator and the file name fit 255.
constexpr size_t kRecordingFolderMaxBytes = 229;

// "<folder>/rcd_<%Y_%m_%d_%H%M%S>.wav" for the start time. When a file of that name exists
// already (a recording started within the same second), "_2", "_3", ... go before ".wav" so
// that no recording is overwritten. nullopt for a folder that is too long or when no free name
// is left.
std::optional<std::string> RecordingFilePath(const std::string& folder, const std::tm& start,
                                             const std::function<bool(const std::string&)>& taken);

// Starts a recording, or stops the one that runs. A recorder that cannot be created (the
// folder is missing, too long or not writable) is told with uistr_rcd_file_err.
void ToggleRecording(CMainDlgWnd& window);

}  // namespace app
