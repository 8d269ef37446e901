// Calling a number shown in a row of the history or the directory: the number goes into the
// dial box and is dialled exactly as the dial button would, while the current line is free.
#pragma once

#include <string>

namespace app {

// The prefix that takes a call out through the exchange to a public number.
constexpr const char* kOutsideLinePrefix = "*9";

// A history number dialled as an outside number: with the prefix, unless it already starts
// with '*' or '#' (a prefixed number or a service code).
std::string HistoryOutsideNumber(const std::string& number);
// A contact's number as dialled: an internal one unchanged, a public one with the prefix.
std::string ContactDialNumber(const std::string& number, bool internal);

// Puts the number into the dial box and dials it; does nothing while the current line holds
// a call.
void DialFromList(const std::string& number);

}  // namespace app
