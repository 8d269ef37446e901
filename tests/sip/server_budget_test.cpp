// The bounds on live server transactions, each reached and freed again.
#include <gtest/gtest.h>

#include "sua/sip/server_budget.h"

namespace sua::sip {
namespace {

using Need = ServerBudget::Need;

// Opens transactions of one need from a host until the budget refuses one; how many it took.
size_t FillUntilRefused(ServerBudget& budget, Need need, const std::string& host, int& next_tsx) {
    size_t opened = 0;
    while (budget.admits(need, host) && opened <= 2 * ServerBudget::kMaxEnding) {
        budget.opened(++next_tsx, need, host);
        ++opened;
    }
    return opened;
}

TEST(ServerBudgetTest, EachKindOfRequestHasItsOwnBoundAndEndingRequestsPassTheOthers) {
    ServerBudget budget;
    int next_tsx = 0;
    EXPECT_EQ(FillUntilRefused(budget, Need::Fresh, "10.0.0.1", next_tsx), ServerBudget::kMaxFreshPerHost);
    EXPECT_TRUE(budget.admits(Need::Fresh, "10.0.0.2")) << "one host's flood leaves room for others";
    EXPECT_EQ(FillUntilRefused(budget, Need::Fresh, "10.0.0.2", next_tsx),
              ServerBudget::kMaxFresh - ServerBudget::kMaxFreshPerHost);
    EXPECT_FALSE(budget.admits(Need::Fresh, "10.0.0.3")) << "the bound in all";

    EXPECT_EQ(FillUntilRefused(budget, Need::InDialog, "10.0.0.1", next_tsx), ServerBudget::kMaxInDialog);
    EXPECT_EQ(FillUntilRefused(budget, Need::Ending, "10.0.0.1", next_tsx), ServerBudget::kMaxEnding);
    EXPECT_GT(ServerBudget::kMaxEnding, ServerBudget::kMaxFresh + ServerBudget::kMaxInDialog)
        << "more than there can be INVITEs and dialogs to end";

    budget.closed(1);
    EXPECT_TRUE(budget.admits(Need::Fresh, "10.0.0.3"));
    EXPECT_FALSE(budget.admits(Need::Fresh, "10.0.0.2")) << "a host's own share stays full";
    budget.closed(-5);  // a client transaction's id
    budget.closed(1);   // already closed
    EXPECT_FALSE(budget.admits(Need::Fresh, "10.0.0.2"));
    budget.clear();
    EXPECT_EQ(FillUntilRefused(budget, Need::Fresh, "10.0.0.2", next_tsx), ServerBudget::kMaxFreshPerHost);
}

}  // namespace
}  // namespace sua::sip
