#include "app/audio/loop_check.h"

#include "app/screen.h"
#include "sua/sua.h"

namespace app {

namespace {

constexpr sua::ConfSlot kSoundDeviceSlot = 0;

}  // namespace

void SetHardwareTest(CMainDlgWnd& window, bool on) {
    if (on) {
        sua::conf_connect(kSoundDeviceSlot, kSoundDeviceSlot);
    } else {
        sua::conf_disconnect(kSoundDeviceSlot, kSoundDeviceSlot);
    }
    SetHardwareTestRunning(window, on);
    SetControlText("hw_test", SkinText(on ? "uistr_hw_tstop" : "uistr_hw_tstart"));
}

}  // namespace app
