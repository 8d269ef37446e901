// The phone's three lines. Each holds at most one call; the current line is the one the dial
// box, the status text, the buttons and the talk time speak of. Everything here runs on the
// GUI thread; the call handlers reach it there too.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/phone_tables.h"
#include "sua/sua.h"

namespace app {


enum LineIcon { LINE_IDLE = 0, LINE_ACTIVE = 1, LINE_TALKING = 2 };

bool AnyLineBusy();
// Index of the first line holding the call, else -1 (so -1 finds the first free line).
int FindLineOfCall(sua::CallId call);
// The current line's call id; -1 when the current line is free.
sua::CallId CurrentLineCall();
bool IsCurrentLineCall(sua::CallId call);

// What the line tables hold, changed only through these. index is 0..2.
// The line holds the call (-1: none); its reports from now on belong to the line.
void PutCallOnLine(int index, sua::CallId call);
// A call parked on a line that is not current: what the line shows when it becomes current.
void ParkCallOnLine(int index, sua::CallId call, const std::string& status, const std::string& number);
// A call waits on a line that is not current.
void MarkCallWaiting();
void MarkCallPlacedHere(int index);
void MarkCallAnsweredHere(int index, bool answered);
// The last state and status text of the line's call.
void RecordLineState(int index, int state);
void RecordLineStatus(int index, const std::string& status);

// line is 1..3; any other number changes nothing. LINE_IDLE also frees the line.
void SetLineIcon(int line, LineIcon state);
void SetLineLabel(int line);

// Makes line 1..3 current: the call left goes on hold, the call entered comes back.
void SelectLine(int line);
// The "selectchanged" of an option whose name contains "line_".
void OnLineOptionSelected(std::string_view option_name);

}  // namespace app
