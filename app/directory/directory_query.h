// The statements of the directory panel on table `addr`. Texts go in as UTF-8 with every
// apostrophe doubled; in a search key "%" and "_" stay LIKE wildcards.
#pragma once

#include <string>

namespace app {

// Contact types: an extension of the exchange, dialled unchanged, or an outside number.
enum ContactType : int { CONTACT_INTERNAL = 1, CONTACT_PUBLIC = 2 };

// Sort kinds 0..8: 0 newest first; 1..4 name, phone, e-mail, type descending; 5..8 ascending.
constexpr int kContactSortNewestFirst = 0;

// The ORDER BY text of a sort kind; "" for a kind that is none of them.
const char* ContactOrderBy(int sort_kind);
// The contacts whose phone or name holds the key (every contact with a phone or a name for an
// empty key), one row per distinct name.
std::string ContactListQuery(int sort_kind, const std::string& key);
// Shapes a private copy of the database for the list query, so its join looks calls up by number
// through indexes instead of comparing every contact with every call. SQLite uses those indexes
// only when the contacts' phone column has no affinity; the copy's contacts have such a column.
// Every phone is stored as text, so they compare and sort as in the file.
std::string ContactListCopySetup();

struct ContactForm {
    std::string name;
    std::string phone;
    std::string email;
    int type = CONTACT_PUBLIC;
    int id = 0;  // below 1: a new contact
};

// Insert for a new contact, update by id for an existing one.
std::string SaveContactStatement(const ContactForm& form);
std::string DeleteContactStatement(int id);

}  // namespace app
