#include "app/calling/talk_time.h"

#include <cstdio>

#include "app/screen.h"
#include "app/calling/lines.h"
#include "app/skin_pattern.h"
#include "sua/sua.h"

namespace app {

std::string FormatDuration(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60,
                  seconds % 60);
    return text;
}

int GetTalkSeconds() {
    const sua::CallId call = CurrentLineCall();
    if (call == -1) return 0;
    sua::CallInfo info;
    if (sua::call_get_info(call, &info) != sua::SUCCESS) return 0;
    return info.connect_duration;
}

void OnTalkTimeTick() {
    const int seconds = GetTalkSeconds();
    if (seconds == 0) return;
    const std::string pattern = Screen().Text("uistr_call_est");
    Screen().SetText("stat_callout", FillSkinPattern(pattern, FormatDuration(seconds)));
}

}  // namespace app
