#include "app/phone_tables.h"

namespace app {

CMainDlgWnd* g_mainWindow = nullptr;
uikit::CPaintManagerUI* g_paintManager = nullptr;
std::string g_appDataDir;
std::string g_moduleDir;
sqlite3* g_db = nullptr;
SystemSettings g_settings;
std::array<AccountSlot, ACCOUNT_SLOT_COUNT> g_accounts;
bool g_accountsLoaded = false;
int g_defaultAccount = -1;
std::array<int, LINE_COUNT> g_lineCallIds = {-1, -1, -1};
std::array<LineRecord, LINE_COUNT> g_lines;
int g_currentLine = 0;
bool g_callWaiting = false;
int g_ringPlayerId = -1;
int g_keyToneSlot = -1;
sua::MediaPort* g_keyTonePort = nullptr;
sua::CallId g_intercomCallId = -1;
bool g_remoteAnswered = false;
bool g_deskAnswered = false;
bool g_recording = false;
int g_recorderId = -1;
int g_historyFilter = HISTORY_FILTER_ALL;
int g_requestedPanel = 0;
int g_shownPanel = 0;
int g_homeX = 0;
int g_homeY = 0;
sua::Config g_uaConfig;
sua::LoggingConfig g_logConfig;
sua::MediaConfig g_mediaConfig;
sua::TransportConfig g_transportConfig;
sua::TransportConfig g_rtpTransportConfig;
PhoneServices g_services;

void ResetPhoneTables() {
    g_settings = {};
    g_accounts = {};
    g_accountsLoaded = false;
    g_defaultAccount = -1;
    g_lineCallIds.fill(-1);
    g_lines = {};
    g_currentLine = 0;
    g_callWaiting = false;
    g_ringPlayerId = -1;
    g_keyToneSlot = -1;
    g_keyTonePort = nullptr;
    g_intercomCallId = -1;
    g_remoteAnswered = false;
    g_deskAnswered = false;
    g_recording = false;
    g_recorderId = -1;
    g_historyFilter = HISTORY_FILTER_ALL;
    g_requestedPanel = 0;
    g_shownPanel = 0;
    g_homeX = 0;
    g_homeY = 0;
    g_uaConfig = {};
    g_logConfig = {};
    g_mediaConfig = {};
    g_transportConfig = {};
    g_rtpTransportConfig = {};
}

}  // namespace app
