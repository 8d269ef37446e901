#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>

// Every entry of a zip archive held in memory, by name; nothing when it is not a readable archive.
std::optional<std::map<std::string, std::string>> read_zip_entries(std::span<const unsigned char> archive);
