#include "app/calling/call_state_tables.h"

std::array<int, kLineCount> g_lineCallIds = {-1, -1, -1};
bool g_recording = false;
int g_recorderId = -1;
int g_currentLine = 0;
bool g_callWaiting = false;
