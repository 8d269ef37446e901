// Building blocks of the rows the history and directory panels add to their lists, and the
// way back from a control inside a row to the row.
#pragma once

#include <string>
#include <string_view>

#include "uikit/button.h"
#include "uikit/list.h"

namespace app {

// A stored text as a row keeps it: valid UTF-8, at most max_bytes, never cut inside a character.
std::string KeptText(std::string_view stored, size_t max_bytes);

// A button that shows the same image whether normal, hot or pushed. image_text is the kit's
// image attribute ("delete.png" or "file='dial.bmp' mask='#FFFF00FF'").
uikit::CButtonUI* RowImageButton(const char* name, const std::string& image_text, const char* attributes);
// An empty row of the history or directory list: 25 pixels high in a grey frame, with the
// padding given. Set field by field, as thousands of rows are made at once.
uikit::CListContainerElementUI* EmptyListRow(uikit::UiRect padding);
// A label with a name (may be empty), its attributes and its text.
uikit::CLabelUI* RowLabel(const char* name, const std::string& attributes, const std::string& text);

// The list row (a list container element) that holds the control; nullptr when none does.
uikit::CControlUI* EnclosingListRow(uikit::CControlUI* control);
// The row's list selects the row that holds the control, if any does.
void SelectEnclosingRow(uikit::CControlUI* control);
// The main window's list of that name; nullptr when missing.
uikit::CListUI* FindListControl(std::string_view name);
// The row a list holds selected; nullptr for none.
uikit::CControlUI* SelectedListRow(uikit::CListUI* list);
// Removes the list's row whose named item reads `id` (its text, or its user data when
// `in_user_data`); a list without such a row stays as it is.
void RemoveListRowOf(uikit::CListUI* list, const char* item_name, bool in_user_data, int id);

}  // namespace app
