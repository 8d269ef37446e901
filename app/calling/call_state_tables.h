// Process-wide call state that the engine start resets before the engine runs.
#pragma once

#include <array>

constexpr int kLineCount = 3;

// Engine call id on each line; -1 when the line is free.
extern std::array<int, kLineCount> g_lineCallIds;
extern bool g_recording;
extern int g_recorderId;
// Index 0..2 of the current line.
extern int g_currentLine;
// A call waits on a line that is not current.
extern bool g_callWaiting;
