#pragma once

#include <span>

// The three files the executable carries and writes out at start-up.
namespace resources {

// Ring tone: RIFF WAVE, 16-bit PCM, mono, 8000 Hz.
std::span<const unsigned char> ring_tone();

// SQLite database with the four tables and the one settings row.
std::span<const unsigned char> database_template();

// Zip archive of the two window layouts, the dialogs and the pictures.
std::span<const unsigned char> skin_package();

}  // namespace resources
