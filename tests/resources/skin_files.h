#pragma once

#include <map>
#include <string>

#include "layout_reader.h"

// The entries of the skin package the executable carries, read once.
const std::map<std::string, std::string>& skin_entries();

// One of the package's layouts, parsed once; fails the test when it is missing or unreadable.
const layout::Element& skin_layout(const std::string& entry);
