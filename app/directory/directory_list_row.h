// The row of `addr_list` for one contact. The row is the contact's record: hidden labels carry
// its id, its type and its e-mail for the row's buttons. The row keeps the contact to build
// those controls whenever it comes into view, so a long directory holds few controls.
#pragma once

#include <string>

#include "app/list_columns.h"
#include "uikit/list.h"

namespace app {

class ResultRow;

// Widths a row shows, in bytes: the e-mail leaves room for its link markup and "mailto:".
constexpr size_t kContactNameMaxBytes = 63;
constexpr size_t kContactPhoneMaxBytes = 63;
constexpr size_t kContactEmailMaxBytes = 56;

struct ContactEntry {
    int id = 0;
    std::string name;
    std::string phone;
    std::string email;
    int type = 0;  // 1 internal; any other value counts as public
};

// The contact of a list query row, its texts cut to the widths above.
ContactEntry ReadContactEntry(const ResultRow& row);
bool IsInternalContact(int type);

// The columns of `addr_list`, for its rows and for the heading above it.
const ListColumns& DirectoryColumns();
uikit::CListContainerElementUI* DirectoryListRow(ContactEntry contact);

}  // namespace app
