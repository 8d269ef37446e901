#include "app/calling/lines.h"

#include "app/screen.h"
#include "app/audio/recorder_wiring.h"
#include "app/calling/ring_player.h"

namespace app {

namespace {

std::string LineOptionName(int line) { return "line_" + std::to_string(line); }

bool IsLineNumber(int line) { return line >= 1 && line <= LINE_COUNT; }

struct LineImages {
    const char* selected;
    const char* other;
};

LineImages ImagesOf(LineIcon state) {
    switch (state) {
        case LINE_IDLE: return {"icon_black.png", "icon_black.png"};
        case LINE_ACTIVE: return {"icon_org.png", "icon_org.png"};
        case LINE_TALKING: return {"iconbutton_down_do.bmp", "iconbutton_hot_do.bmp"};
    }
    return {nullptr, nullptr};
}

void FreeLine(int index) {
    g_lineCallIds[static_cast<size_t>(index)] = -1;
    g_lines[static_cast<size_t>(index)] = LineRecord{};
}

void ConnectToSoundDevice(sua::ConfSlot slot, bool connect) {
    if (connect) {
        sua::conf_connect(slot, sua::SOUND_DEVICE_SLOT);
        sua::conf_connect(sua::SOUND_DEVICE_SLOT, slot);
    } else {
        sua::conf_disconnect(slot, sua::SOUND_DEVICE_SLOT);
        sua::conf_disconnect(sua::SOUND_DEVICE_SLOT, slot);
    }
}

// Puts the current line's call back on the sound device, or takes it off and holds it.
void ActivateLine(bool activate) {
    const sua::CallId call = CurrentLineCall();
    if (call == -1) return;
    sua::CallInfo info;
    sua::call_get_info(call, &info);
    const bool media_active = info.media_status == sua::CALL_MEDIA_ACTIVE;
    if (activate) {
        sua::call_reinvite(call, true);
        if (media_active) {
            ConnectLineToRecorder(g_currentLine);
            ConnectToSoundDevice(info.conf_slot, true);
        } else {
            // Ringing, waiting or still held: the ring plays until the media comes up.
            PlayRing(true);
        }
        return;
    }
    if (media_active) {
        DisconnectLineFromRecorder(g_currentLine);
        sua::call_set_hold(call);
        ConnectToSoundDevice(info.conf_slot, false);
    }
    // The ring is the current line's: a ringback that a 180 restarted after early media goes
    // with the line as well.
    StopRingPlayer();
}

void ShowLineState(int index) {
    Screen().KillTimer(TIMER_TALK_TIME);
    Screen().KillTimer(TIMER_LEVEL_METER);
    if (g_lineCallIds[static_cast<size_t>(index)] == -1) {
        Screen().SetText("edit_dialnum", "");
        Screen().SetText("stat_callout", "");
        Screen().Show("edit_dialnum", false);
        if (AnyLineBusy()) {
            Screen().Show("btn_hang", false);
            Screen().Show("btn_connect", false);
            Screen().Show("btn_dial", true);
        }
        return;
    }
    const LineRecord& record = g_lines[static_cast<size_t>(index)];
    Screen().SetText("edit_dialnum", record.number);
    Screen().SetText("stat_callout", record.status);
    Screen().Show("edit_dialnum", true);
    Screen().SetTimer(TIMER_TALK_TIME, kTalkTimePeriodMs);
    Screen().SetTimer(TIMER_LEVEL_METER, kLevelMeterCallPeriodMs);
}

}  // namespace

void PutCallOnLine(int index, sua::CallId call) { g_lineCallIds[static_cast<size_t>(index)] = call; }

void ParkCallOnLine(int index, sua::CallId call, const std::string& status, const std::string& number) {
    PutCallOnLine(index, call);
    LineRecord& record = g_lines[static_cast<size_t>(index)];
    record.status = status;
    record.number = number;
}

void MarkCallWaiting() { g_callWaiting = true; }

void MarkCallPlacedHere(int index) { g_lines[static_cast<size_t>(index)].placed_here = true; }

void MarkCallAnsweredHere(int index, bool answered) { g_lines[static_cast<size_t>(index)].answered_here = answered; }

void RecordLineState(int index, int state) { g_lines[static_cast<size_t>(index)].state = state; }

void RecordLineStatus(int index, const std::string& status) { g_lines[static_cast<size_t>(index)].status = status; }

bool AnyLineBusy() {
    for (int id : g_lineCallIds)
        if (id != -1) return true;
    return false;
}

int FindLineOfCall(sua::CallId call) {
    for (int i = 0; i < LINE_COUNT; ++i)
        if (g_lineCallIds[static_cast<size_t>(i)] == call) return i;
    return -1;
}

sua::CallId CurrentLineCall() { return g_lineCallIds[static_cast<size_t>(g_currentLine)]; }

bool IsCurrentLineCall(sua::CallId call) { return call != -1 && CurrentLineCall() == call; }

void SetLineLabel(int line) {
    if (!IsLineNumber(line)) return;
    const std::string digit = std::to_string(line);
    Screen().SetText(LineOptionName(line), "{b}" + digit + "{/b}");
}

void SetLineIcon(int line, LineIcon state) {
    if (!IsLineNumber(line) || !Screen().HasControl(LineOptionName(line))) return;
    const LineImages images = ImagesOf(state);
    if (images.selected) Screen().SetOptionImages(LineOptionName(line), images.selected, images.other);
    if (state == LINE_IDLE) {
        FreeLine(line - 1);
        Screen().SetText("stat_inter", "");
    }
    SetLineLabel(line);
}

void SelectLine(int line) {
    // Selecting an option that was not selected yet (start-up) reports "selectchanged", which
    // runs SelectLine again for the same line; that nested run has nothing left to do.
    static bool selecting = false;
    if (selecting) return;
    if (!IsLineNumber(line) || !Screen().HasControl(LineOptionName(line))) return;
    selecting = true;
    g_lines[static_cast<size_t>(g_currentLine)].number = Screen().Text("edit_dialnum");
    ActivateLine(false);
    g_currentLine = line - 1;
    ActivateLine(true);
    Screen().SelectOption(LineOptionName(line));
    ShowLineState(g_currentLine);
    selecting = false;
}

void OnLineOptionSelected(std::string_view option_name) {
    const size_t digit_at = 5;
    SelectLine(option_name.size() > digit_at ? option_name[digit_at] - '0' : 0);
    if (!g_callWaiting) return;
    Screen().Show("btn_dial", false);
    Screen().Show("btn_hang", false);
    Screen().Show("btn_connect", true);
    g_callWaiting = false;
}

}  // namespace app
