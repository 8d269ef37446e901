#include "app/directory/directory_list_row.h"

#include "app/store/database.h"
#include "app/directory/directory_query.h"
#include "app/list_row_controls.h"
#include "app/screen.h"

namespace {


uikit::CHorizontalLayoutUI* RowButtons() {
    constexpr const char* kButton = "showhtml=\"true\" maxwidth=\"30\" width=\"20\" height=\"20\"";
    auto* buttons = new uikit::CHorizontalLayoutUI;
    buttons->ApplyAttributeList("width=\"58\" padding=\"10,0,0,0\"");
    buttons->Add(RowImageButton("redial", "file='dial.bmp' mask='#FFFF00FF'", kButton));
    buttons->Add(RowImageButton("addr_edit", "edit.png", kButton));
    buttons->Add(RowImageButton("addr_del", "delete.png", kButton));
    return buttons;
}

uikit::CButtonUI* EmailButton(const std::string& email, bool english_widths) {
    auto* button = new uikit::CButtonUI;
    button->SetName("la_email");
    button->ApplyAttributeList("showhtml=\"true\" maxwidth=\"160\" width=\"110\" align=\"left\"");
    if (english_widths) button->ApplyAttributeList("padding=\"10,0,0,0\"");
    if (!email.empty()) button->SetText("{a}" + email + "{/a}");
    return button;
}

}  // namespace

ContactEntry ReadContactEntry(const ResultRow& row) {
    ContactEntry contact;
    contact.id = row.Number("id");
    contact.name = KeptText(row.Text("name"), kContactNameMaxBytes);
    contact.phone = KeptText(row.Text("phone"), kContactPhoneMaxBytes);
    contact.email = KeptText(row.Text("email"), kContactEmailMaxBytes);
    contact.type = row.Number("type");
    return contact;
}

bool IsInternalContact(int type) { return type == CONTACT_INTERNAL; }

uikit::CListContainerElementUI* DirectoryListRow(const ContactEntry& contact, bool english_widths) {
    const bool internal = IsInternalContact(contact.type);
    const bool has_email = !contact.email.empty();
    auto* row = new uikit::CListContainerElementUI;
    row->ApplyAttributeList("height=\"25\" bordersize=\"1\" bordercolor=\"#808080\" padding=\"0,0,2,0\"");
    auto* line = new uikit::CHorizontalLayoutUI;
    line->ApplyAttributeList("inset=\"8,5,3,5\"");
    line->Add(RowLabel("la_name",
                       english_widths ? "showhtml=\"true\" maxwidth=\"120\" width=\"100\" align=\"left\""
                                      : "showhtml=\"true\" maxwidth=\"120\" width=\"110\" align=\"left\"",
                       contact.name));
    line->Add(RowLabel("la_number",
                       english_widths
                           ? "showhtml=\"true\" maxwidth=\"120\" width=\"100\" padding=\"10,0,0,0\" align=\"left\""
                           : "showhtml=\"true\" maxwidth=\"120\" width=\"110\" padding=\"10,0,0,0\" align=\"left\"",
                       contact.phone));
    line->Add(RowLabel("la_type",
                       english_widths ? "maxwidth=\"120\" width=\"60\" padding=\"10,0,0,0\" align=\"left\""
                                      : "maxwidth=\"120\" width=\"50\" padding=\"5,0,0,0\" align=\"left\"",
                       SkinText(internal ? "uistr_addr_internal_type" : "uistr_addr_public_type")));
    line->Add(EmailButton(contact.email, english_widths));
    line->Add(RowLabel("la_id", "visible=\"false\"", std::to_string(contact.id)));
    line->Add(RowLabel("la_type_tag", "visible=\"false\"", internal ? "in" : "out"));
    line->Add(RowLabel("la_email_tag", "visible=\"false\"", has_email ? "mailto:" + contact.email : ""));
    line->Add(RowLabel("la_email_pure", "visible=\"false\"", contact.email));
    line->Add(RowButtons());
    row->Add(line);
    return row;
}
