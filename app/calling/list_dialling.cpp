#include "app/calling/list_dialling.h"

#include "app/screen.h"
#include "app/calling/dialling.h"
#include "app/calling/lines.h"

namespace app {

std::string HistoryOutsideNumber(const std::string& number) {
    if (!number.empty() && (number[0] == '*' || number[0] == '#')) return number;
    return kOutsideLinePrefix + number;
}

std::string ContactDialNumber(const std::string& number, bool internal) {
    return internal ? number : kOutsideLinePrefix + number;
}

void DialFromList(const std::string& number) {
    if (CurrentLineCall() != -1) return;
    Screen().SetText("edit_dialnum", number);
    Screen().Show("edit_dialnum", !number.empty());
    DialOrAnswer();
}

}  // namespace app
