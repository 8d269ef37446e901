// The phone's process-wide tables, all in one place. Each names the one file that writes it;
// everything else only reads, or asks that file to make a change. ResetPhoneTables puts the
// tables back to their start values.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "app/phone_records.h"
#include "sua/sua.h"

struct sqlite3;
namespace uikit {
class CPaintManagerUI;
}

namespace app {

class CMainDlgWnd;
class CallScreen;
class SoundDeviceAccess;

constexpr int LINE_COUNT = 3;
constexpr size_t ACCOUNT_SLOT_COUNT = 3;

// --- The window, written by app/shell/startup.cpp ---
// The main window while it exists; nullptr before and after.
extern CMainDlgWnd* g_mainWindow;
// Its paint manager; every control lookup by name goes through it.
extern uikit::CPaintManagerUI* g_paintManager;

// --- Folders, found once by app/shell/startup.cpp and not reset ---
// The user's application-data folder, without a trailing "/"; empty before start-up.
extern std::string g_appDataDir;
// The folder of the running executable, with a trailing "/"; empty before start-up.
extern std::string g_moduleDir;

// --- Store ---
// Process-wide connection, nullptr when the database could not be opened.
// Written by app/store/database.cpp.
extern sqlite3* g_db;
// The settings row of table `system`. Written by app/store/system_settings.cpp.
extern SystemSettings g_settings;

// --- Accounts ---
// Written by app/accounts/account_slots.cpp.
extern std::array<AccountSlot, ACCOUNT_SLOT_COUNT> g_accounts;
// Whether LoadAccountSlots has read the table; until then the stored rows must not be replaced.
// Written by app/accounts/account_slots.cpp.
extern bool g_accountsLoaded;
// Slot of the default account, -1 for none. After the default slot was deleted with no enabled
// slot left it keeps the index of that emptied slot. Written by app/accounts/default_account.cpp.
extern int g_defaultAccount;

// --- Lines and calls ---
// Engine call id on each line; -1 when the line is free. Written by app/calling/lines.cpp.
extern std::array<int, LINE_COUNT> g_lineCallIds;
// One record per line, beside the line's call id. Written by app/calling/lines.cpp.
extern std::array<LineRecord, LINE_COUNT> g_lines;
// Index 0..2 of the current line. Written by app/calling/lines.cpp.
extern int g_currentLine;
// A call waits on a line that is not current. Written by app/calling/lines.cpp.
extern bool g_callWaiting;
// Engine player id of the ring file; -1 when it is not playing.
// Written by app/calling/ring_player.cpp.
extern int g_ringPlayerId;
// Slot of the key tone in the bridge; -1 when there is none. Written by app/calling/key_tone.cpp.
extern int g_keyToneSlot;
extern sua::MediaPort* g_keyTonePort;

// --- Desk phone ---
// Id of the intercom call; -1 when there is none. Written by app/calling/intercom_call.cpp.
extern sua::CallId g_intercomCallId;
// The outside call was answered / the desk phone answered the intercom call.
// Written by app/calling/desk_phone_bridge.cpp.
extern bool g_remoteAnswered;
extern bool g_deskAnswered;

// --- Sound ---
// Recording runs, and the engine's recorder of it. Written by app/audio/call_recording.cpp.
extern bool g_recording;
extern int g_recorderId;

// --- History ---
// The filter of the history list (HistoryFilter): all calls when the panel opens.
// Written by app/history/history_panel.cpp.
extern int g_historyFilter;

// --- Window panels ---
// The panel that ShowRightPanel shows; the caller sets it right before the call.
// Written by app/shell/notify_dispatch.cpp.
extern int g_requestedPanel;
// The panel last shown, recorded by the caller after the call. Written by
// app/shell/notify_dispatch.cpp.
extern int g_shownPanel;
// Where panel 0 puts the window back: its position once it had been centred.
// Written by app/shell/startup.cpp.
extern int g_homeX;
extern int g_homeY;

// --- Engine configuration, filled at engine start by app/shell/sip_engine_start.cpp ---
extern sua::Config g_uaConfig;
extern sua::LoggingConfig g_logConfig;
extern sua::MediaConfig g_mediaConfig;
// The SIP port, and apart from it the first port of the calls' RTP.
extern sua::TransportConfig g_transportConfig;
extern sua::TransportConfig g_rtpTransportConfig;

// Back to the start values: every table but the window, its paint manager and the database
// connection, which live as long as the objects they point to, and the services below.
// Start-up and test fixtures.
void ResetPhoneTables();

// --- Services: where one part of the phone plugs into another ---

// Where the desk-phone handling joins the call handlers. Each hook runs only in desk-phone
// mode; an unset hook does nothing.
struct DeskPhoneHooks {
    // Runs first when a call is confirmed or disconnected.
    std::function<void(const sua::CallInfo&)> on_confirmed;
    std::function<void(const sua::CallInfo&)> on_disconnected;
    // Wires the media of a call that became active; false leaves the call to the sound device.
    std::function<bool(const sua::CallInfo&)> wire_media;
    // Ends the intercom call when the user hangs up.
    std::function<void()> hang_up;
};

// The engine reports besides the call reports (those go to the call handlers, call_reports.h);
// unset ones are not called.
struct EngineEventHandlers {
    std::function<void(sua::CallId, int digit)> dtmf_digit;
    // The account as the engine knew it when it reported (id set even when it knew none).
    std::function<void(const sua::AccInfo&)> reg_state;
};

struct PhoneServices {
    // The screen the calling code acts on; nullptr: a screen that does nothing.
    CallScreen* screen = nullptr;
    // The sound devices the volume panel lists and uses; nullptr: the engine's.
    SoundDeviceAccess* sound_devices = nullptr;
    DeskPhoneHooks desk_phone;
    EngineEventHandlers engine_events;
};

// Set once at start-up by app/shell/init_softphone.cpp, which hands it to the desk-phone bridge
// to fill in its part. Tests put their fakes here before the phone starts.
extern PhoneServices g_services;

}  // namespace app
