// One call of the history list as the list query gives it, and the words its row shows.
#pragma once

#include <string>

namespace app {

class ResultRow;

// Working widths of the texts a row keeps, in bytes (cut at a character boundary).
constexpr size_t kHistoryTextMaxBytes = 63;
constexpr size_t kHistoryTimeMaxBytes = 64;

struct HistoryEntry {
    int id = 0;
    int type = 0;
    int answered = 0;
    std::string length;
    std::string number;
    std::string time;
    std::string name;          // directory name, empty when no entry matches
    std::string display_name;  // the caller's display name of an incoming call
};

HistoryEntry ReadHistoryEntry(const ResultRow& row);

// Who the row names: the display name, else the directory name, else nothing.
std::string HistoryCallerText(const HistoryEntry& entry);
// Skin labels of the type and result columns; nullptr where the column stays empty.
const char* HistoryTypeLabel(int type);
const char* HistoryResultLabel(int answered);
// The talk length as "hh:mm:ss" for a connected call; "" otherwise.
std::string HistoryDurationText(const HistoryEntry& entry);

}  // namespace app
