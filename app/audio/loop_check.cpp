#include "app/audio/loop_check.h"

#include "app/screen.h"
#include "sua/sua.h"

namespace app {

void SetHardwareTest(CMainDlgWnd& window, bool on) {
    if (on) {
        sua::conf_connect(sua::SOUND_DEVICE_SLOT, sua::SOUND_DEVICE_SLOT);
    } else {
        sua::conf_disconnect(sua::SOUND_DEVICE_SLOT, sua::SOUND_DEVICE_SLOT);
    }
    SetHardwareTestRunning(window, on);
    SetControlText("hw_test", SkinText(on ? "uistr_hw_tstop" : "uistr_hw_tstart"));
}

}  // namespace app
