// The buttons of a contact row: delete it, call it, write to it.
#pragma once

namespace uikit {
class CControlUI;
}

namespace app {

class CMainDlgWnd;

// `addr_del`: selects the button's row and, after a Yes, starts TIMER_DELETE_CONTACT, which
// deletes the row's contact once the click's notification has returned.
void AskToDeleteContact(CMainDlgWnd& window, uikit::CControlUI* button);
// The timer's one tick: the confirmed contacts leave the table and the list, wherever a list
// read has moved their rows meanwhile; the list is not queried again.
void OnDeleteContactTick(CMainDlgWnd& window);
// `redial`: calls the row's number, with the outside-line prefix for a public contact.
void DialContactRow(uikit::CControlUI* button);
// `la_email`: the desktop's mail program opens a message to the row's e-mail address.
void WriteEmailToContact(uikit::CControlUI* button);

}  // namespace app
