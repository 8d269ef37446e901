#include "app/audio/recorder_wiring.h"

#include "app/phone_tables.h"
#include "sua/sua.h"

namespace app {

namespace {

// The call of the line while a recording runs; -1 otherwise.
sua::CallId RecordedCallOf(int line_index) {
    if (!g_recording || g_recorderId == -1) return -1;
    if (line_index < 0 || line_index >= LINE_COUNT) return -1;
    return g_lineCallIds[static_cast<size_t>(line_index)];
}

}  // namespace

void ConnectLineToRecorder(int line_index) {
    const sua::CallId call = RecordedCallOf(line_index);
    if (call == -1) return;
    sua::CallInfo info;
    if (sua::call_get_info(call, &info) != sua::SUCCESS) return;
    if (info.media_status != sua::CALL_MEDIA_ACTIVE) return;
    sua::conf_connect(info.conf_slot, sua::recorder_get_conf_port(g_recorderId));
}

void DisconnectLineFromRecorder(int line_index) {
    const sua::CallId call = RecordedCallOf(line_index);
    if (call == -1) return;
    sua::CallInfo info;
    if (sua::call_get_info(call, &info) != sua::SUCCESS) return;
    sua::conf_disconnect(info.conf_slot, sua::recorder_get_conf_port(g_recorderId));
}

}  // namespace app
