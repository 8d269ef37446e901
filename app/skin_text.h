// Words of the active layout: hidden labels ("uistr_...") whose texts the code shows, read
// again at every use so the layout's language is the only localisation.
#pragma once

#include <string>
#include <string_view>

#include "uikit/control.h"

// The text of the named label of the main window; "" when the layout has no such label.
std::string SkinText(std::string_view label_name);

// Searches below a control for one with this name; the start control itself counts only when
// it is not a container.
uikit::CControlUI* FindChildControl(uikit::CControlUI* control, std::string_view name);

// Main window controls by name; nullptr when missing or before the window exists.
uikit::CControlUI* FindControl(std::string_view name);
void ShowControl(std::string_view name, bool show);
void EnableControl(std::string_view name, bool enable);
void SetControlText(std::string_view name, const std::string& text);
