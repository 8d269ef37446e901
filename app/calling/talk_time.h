// How long the current call has been talking, shown once a second while it runs.
#pragma once

#include <string>

namespace app {

// "hh:mm:ss"; hours grow past 99 as needed.
std::string FormatDuration(int seconds);
// Seconds since the current line's call was confirmed; 0 when the line is free.
int GetTalkSeconds();
// The talk-time timer's tick: the talk time into the status text, once it is not 0.
void OnTalkTimeTick();

}  // namespace app
