#include "app/history/history_query.h"

#include <array>

#include "app/calling/call_history_rows.h"
#include "app/store/database.h"

namespace app {

namespace {

constexpr std::array<const char*, 12> kOrderBy = {
    "order by history.number",   "order by history.number desc",
    "order by history.time",     "order by history.time desc",
    "order by history.length",   "order by history.length desc",
    "order by history.type",     "order by history.type desc",
    "order by history.answered", "order by history.answered desc",
    "order by addr.name",        "order by addr.name desc",
};

constexpr const char* kListColumns =
    "select history.id as id,history.type as type,answered,length,number,time,name,display_name from "
    "history left join addr on history.number=addr.phone or phone=substr(number,2,30) or "
    "phone=substr(number,3,30) ";

constexpr int kInternalContact = 1;

}  // namespace

const char* HistoryOrderBy(int sort_kind) {
    if (sort_kind < 0 || sort_kind >= static_cast<int>(kOrderBy.size())) return kOrderBy[kHistorySortNewestFirst];
    return kOrderBy[static_cast<size_t>(sort_kind)];
}

std::string HistoryListQuery(int sort_kind, int type, int answered) {
    if (type == HISTORY_INCOMING) {
        return FormatStatement("%swhere history.type='%d' and answered=%d %s", kListColumns, type, answered,
                               HistoryOrderBy(sort_kind));
    }
    return FormatStatement("%s%s", kListColumns, HistoryOrderBy(sort_kind));
}

std::string ClearHistoryStatement(int filter) {
    switch (filter) {
        case HISTORY_FILTER_ALL:
            return "delete from history";
        case HISTORY_FILTER_MISSED:
            return FormatStatement("delete from history where type='%d' and answered='%d'", HISTORY_INCOMING,
                                   HISTORY_RANG);
        default:
            return {};
    }
}

std::string DeleteHistoryRowStatement(int row_id) {
    return FormatStatement("delete from history where id='%d'", row_id);
}

std::string SelectHistoryRowStatement(int row_id) {
    return FormatStatement("select * from history where id='%d'", row_id);
}

std::string InsertContactFromHistoryStatement(const std::string& name, const std::string& phone) {
    return FormatStatement("insert into addr(name, phone, type)values('%s', '%s', '%d')", QuoteText(name).c_str(),
                           QuoteText(phone).c_str(), kInternalContact);
}

}  // namespace app
