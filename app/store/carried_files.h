// The three files the executable carries, written into the application-data folder at start.
#pragma once

#include <span>
#include <string>

namespace app {

constexpr const char* kRingFileName = "zqm1.dat";
constexpr const char* kDatabaseFileName = "zqm_cfg_k35.dat";
constexpr const char* kSkinFileName = "zqm_skin_k35.dat";

// Writes data to path. An existing file is left alone unless overwrite is set; without it,
// anything else at the name (a FIFO, a link to nothing) is refused. A file that cannot be
// written is logged with the cause, shows "Please run as Administrator.." and gives false; a
// half-written file never replaces the old one. private_file creates it readable by the user
// alone.
bool ExtractResourceFile(const std::string& path, std::span<const unsigned char> data,
                         bool overwrite, bool private_file = false);

// Ring tone and database template when missing (the template also over a database that holds
// nothing), the skin package every time, in that order.
void WriteCarriedFiles();

}  // namespace app
