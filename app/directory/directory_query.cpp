#include "app/directory/directory_query.h"

#include <array>

#include "app/store/database.h"

namespace app {

namespace {

constexpr std::array<const char*, 9> kOrderBy = {
    "order by id desc",    "order by name desc", "order by phone desc", "order by email desc", "order by type desc",
    "order by name",       "order by phone",     "order by email",      "order by type",
};

}  // namespace

const char* ContactOrderBy(int sort_kind) {
    if (sort_kind < 0 || sort_kind >= static_cast<int>(kOrderBy.size())) return "";
    return kOrderBy[static_cast<size_t>(sort_kind)];
}

std::string ContactListQuery(int sort_kind, const std::string& key) {
    const std::string quoted = QuoteText(key);
    return FormatStatement(
        "select addr.id as id,name,phone,addr.type as type,time,email from addr left join history on "
        "phone=number or phone=substr(number,2,30) or phone=substr(number,3,30) where phone like '%%%s%%' or "
        "name like '%%%s%%' group by name %s",
        quoted.c_str(), quoted.c_str(), ContactOrderBy(sort_kind));
}

std::string ContactListCopySetup() {
    return "create temp table addr(email TEXT, id INTEGER PRIMARY KEY, name TEXT, phone, type NUMERIC);"
           "insert into temp.addr select email, id, name, phone, type from main.addr;"
           "create index if not exists history_number on history(number);"
           "create index if not exists history_number_less_1 on history(substr(number,2,30));"
           "create index if not exists history_number_less_2 on history(substr(number,3,30))";
}

std::string SaveContactStatement(const ContactForm& form) {
    const std::string name = QuoteText(form.name);
    const std::string phone = QuoteText(form.phone);
    const std::string email = QuoteText(form.email);
    if (form.id < 1) {
        return FormatStatement("insert into addr(name, phone, type,email)values('%s', '%s', '%d','%s')",
                               name.c_str(), phone.c_str(), form.type, email.c_str());
    }
    return FormatStatement("update addr set name='%s',phone='%s',type='%d',email='%s' where id='%d'", name.c_str(),
                           phone.c_str(), form.type, email.c_str(), form.id);
}

std::string DeleteContactStatement(int id) { return FormatStatement("delete from addr where id='%d'", id); }

}  // namespace app
