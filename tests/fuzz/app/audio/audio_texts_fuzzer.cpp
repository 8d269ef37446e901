// Texts from outside that the volume panel, the recorder and the advanced settings take in:
// sound device names, the stored recording folder and typed ports. Whatever they hold, nothing
// crashes, rows keep to their devices and a recording file stays inside its folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/audio/call_recording.h"
#include "app/settings/port_text.h"
#include "app/audio/sound_device_lists.h"

namespace {

using namespace app;

// Splits the input at NUL bytes.
std::vector<std::string> Fields(const uint8_t* data, size_t size) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) fields.emplace_back();
        else fields.back().push_back(static_cast<char>(data[i]));
    }
    return fields;
}

void CheckDeviceRows(const std::vector<std::string>& names) {
    std::vector<sua::SndDevInfo> devices;
    for (size_t i = 0; i < names.size() && i < sua::MAX_SOUND_DEVICES; ++i) {
        sua::SndDevInfo device;
        device.name = names[i];
        device.input_count = i % 2;
        device.output_count = i % 3 != 0;
        devices.push_back(device);
    }
    const SoundDeviceRows rows = BuildSoundDeviceRows(devices, {0, 1});
    for (const auto* list : {&rows.microphones, &rows.speakers}) {
        for (const SoundDeviceRow& row : *list) {
            if (row.device < 0 || static_cast<size_t>(row.device) >= devices.size()) std::abort();
        }
    }
}

void CheckRecordingPath(const std::string& folder) {
    std::tm start{};
    start.tm_year = 113;
    start.tm_mday = 5;
    const auto path = RecordingFilePath(folder, start, [](const std::string&) { return false; });
    if (folder.size() > kRecordingFolderMaxBytes) {
        if (path) std::abort();
        return;
    }
    if (!path || path->compare(0, folder.size(), folder) != 0) std::abort();
    if (path->find('/', folder.size() + 1) != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> fields = Fields(data, size);
    for (const std::string& field : fields) {
        if (PortFromText(field, 8200) == 0) std::abort();
        SoundDeviceRowText(field);
        CheckRecordingPath(field);
    }
    CheckDeviceRows(fields);
    return 0;
}
