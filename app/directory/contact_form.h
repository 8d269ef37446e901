// The edit area of the directory panel (`addr_edp`), where a contact is added or changed.
// The hidden label `addr_id` holds the id of the contact being edited, empty for a new one.
#pragma once

namespace uikit {
class CControlUI;
}

namespace app {

// `addr_add`: an empty form for a new public contact.
void OpenNewContactForm();
// `addr_edit`: the form filled from the row that holds the button.
void OpenContactFormForRow(uikit::CControlUI* button);
// Hides the edit area and gives the list its full height back.
void CloseContactForm();
// Saves the form into table `addr`; false, with nothing written, when the name or the number
// is empty. Texts longer than the list's widths are cut to them.
bool SaveContact();
// `addr_apply`: closes the form, saves it and, when saved, lists the search again.
void ApplyContactForm();

}  // namespace app
