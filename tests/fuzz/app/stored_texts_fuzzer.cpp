// Names and numbers reach the panels from anyone: a caller's display name and number from a
// SIP message, contacts typed by the user or written by other tools. Whatever they hold, the
// statements built from them store exactly one row with the texts unchanged, a search for the
// name finds it, and the list rows built from what is read back keep to their widths.
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/database.h"
#include "app/directory/directory_list_row.h"
#include "app/directory/directory_query.h"
#include "app/history/history_entry.h"
#include "app/history/history_list_row.h"
#include "app/history/history_query.h"

namespace {

using namespace app;

sqlite3* MemoryDatabase() {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TABLE history (display_name TEXT, answered NUMERIC, id INTEGER PRIMARY KEY, "
                 "length TEXT, number TEXT, time TEXT, type NUMERIC);"
                 "CREATE TABLE addr (email TEXT, id INTEGER PRIMARY KEY, name TEXT, phone TEXT, type NUMERIC);",
                 nullptr, nullptr, nullptr);
    return db;
}

std::vector<std::string> Fields(std::string_view input, size_t count) {
    std::vector<std::string> fields;
    for (size_t i = 0; i + 1 < count; ++i) {
        const size_t cut = input.find('\0');
        fields.emplace_back(input.substr(0, cut));
        input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    }
    fields.emplace_back(input.substr(0, input.find('\0')));
    return fields;
}

std::string One(const std::string& sql) {
    std::string value;
    int rows = 0;
    ReadRows(sql, [&](const ResultRow& row) {
        value = row.Text("v");
        ++rows;
    });
    if (rows != 1) std::abort();
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sqlite3* const db = MemoryDatabase();
    g_db = db;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const int kind = size > 0 ? static_cast<int8_t>(data[0]) : 0;
    const std::vector<std::string> fields = Fields(input.substr(size > 0 ? 1 : 0), 3);
    const std::string& name = fields[0];
    const std::string& phone = fields[1];
    const std::string& email = fields[2];

    ExecStatement("delete from addr; delete from history");
    ExecStatement(SaveContactStatement({name, phone, email, CONTACT_INTERNAL, 0}));
    ExecStatement(InsertContactFromHistoryStatement(name, phone));
    ExecStatement(FormatStatement("insert into history(display_name, number, time, type, answered, length) "
                                  "values('%s', '%s', '%s', 2, 2, '%s')",
                                  QuoteText(name).c_str(), QuoteText(phone).c_str(), QuoteText(email).c_str(),
                                  QuoteText(email).c_str()));
    if (One("select count(*) as v from addr") != "2") std::abort();
    if (One("select name as v from addr where id = 1") != name) std::abort();
    if (One("select phone as v from addr where id = 2") != phone) std::abort();
    if (One("select email as v from addr where id = 1") != email) std::abort();

    bool found = false;
    ReadRows(ContactListQuery(kind, name), [&](const ResultRow& row) {
        const ContactEntry contact = ReadContactEntry(row);
        if (row.Text("name") == name) found = true;
        if (contact.name.size() > kContactNameMaxBytes || contact.email.size() > kContactEmailMaxBytes) std::abort();
        delete DirectoryListRow(contact);
    });
    // LIKE wildcards in a key still match themselves.
    if (!found) std::abort();

    for (int filter : {HISTORY_FILTER_ALL, HISTORY_FILTER_MISSED}) {
        ReadRows(HistoryListQuery(kind, filter, filter), [&](const ResultRow& row) {
            const HistoryEntry entry = ReadHistoryEntry(row);
            if (entry.number.size() > kHistoryTextMaxBytes || entry.time.size() > kHistoryTimeMaxBytes) std::abort();
            HistoryDurationText(entry);
            delete HistoryListRow(entry);
        });
    }
    return 0;
}
