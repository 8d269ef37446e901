// The user's side of a call on the current line: keys, dialling, answering and hanging up.
// Runs on the GUI thread.
#pragma once

#include <string>

namespace app {

// One key of the keypad or the keyboard: '0'..'9', '*', '#', 'c' (hang up and clear) or 'r'
// (remove the last character).
void PressKey(char key);
// Places a call to the dial box's number from the default account, or answers the current
// line's incoming call.
void DialOrAnswer();
// Ends the current line's call, or stops the ring on a free line.
void HangUp();
// Puts the newest history number into the dial box.
void FillLastDialedNumber();

// Clicks: the keypad button of that name ("btn_num_5"), and the dial button.
void OnKeypadButtonClick(const std::string& button_name);
void OnDialButtonClick();

// "sip:<number>@<registrar>", with every character of the number that could change the
// address's shape written as a %XX escape.
std::string DialDestination(const std::string& number, const std::string& registrar);

}  // namespace app
