#include "app/directory/directory_notify.h"

#include "app/directory/contact_form.h"
#include "app/directory/directory_panel.h"
#include "app/directory/directory_query.h"
#include "app/directory/directory_row_actions.h"
#include "uikit/control.h"

namespace app {

void OnDirectoryAllClick(CMainDlgWnd&, uikit::TNotifyUI&) { FillDirectoryList(kContactSortNewestFirst, ""); }

void OnDirectorySearchClick(CMainDlgWnd&, uikit::TNotifyUI&) { SearchDirectory(); }

void OnDirectorySortClick(CMainDlgWnd&, uikit::TNotifyUI& msg) { SortDirectory(msg.pSender->GetName()); }

void OnDirectoryHeaderClick(CMainDlgWnd&, uikit::TNotifyUI& msg) { SortDirectoryByHeader(msg.pSender->GetName()); }

void OnContactAddClick(CMainDlgWnd&, uikit::TNotifyUI&) { OpenNewContactForm(); }

void OnContactApplyClick(CMainDlgWnd&, uikit::TNotifyUI&) { ApplyContactForm(); }

void OnContactCancelClick(CMainDlgWnd&, uikit::TNotifyUI&) { CloseContactForm(); }

void OnContactEditClick(CMainDlgWnd&, uikit::TNotifyUI& msg) { OpenContactFormForRow(msg.pSender); }

void OnContactDeleteClick(CMainDlgWnd& window, uikit::TNotifyUI& msg) { AskToDeleteContact(window, msg.pSender); }

void OnContactDialClick(CMainDlgWnd&, uikit::TNotifyUI& msg) { DialContactRow(msg.pSender); }

void OnContactEmailClick(CMainDlgWnd&, uikit::TNotifyUI& msg) { WriteEmailToContact(msg.pSender); }

}  // namespace app
