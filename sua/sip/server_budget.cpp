#include "sua/sip/server_budget.h"

#include <algorithm>
#include <iterator>

namespace sua::sip {

size_t ServerBudget::bound_of(Need need) {
    switch (need) {
        case Need::Fresh:
            return kMaxFresh;
        case Need::InDialog:
            return kMaxInDialog;
        case Need::Ending:
            return kMaxEnding;
    }
    return 0;
}

bool ServerBudget::admits(Need need, const std::string& host) const {
    if (live_of(need) >= bound_of(need)) return false;
    return need != Need::Fresh || fresh_of(host) < kMaxFreshPerHost;
}

void ServerBudget::opened(int tsx, Need need, const std::string& host) {
    if (!holders_.emplace(tsx, Holder{need, host}).second) return;
    ++live_of(need);
    if (need == Need::Fresh) ++fresh_by_host_[host];
}

void ServerBudget::closed(int tsx) {
    const auto found = holders_.find(tsx);
    if (found == holders_.end()) return;
    const Holder& holder = found->second;
    --live_of(holder.need);
    if (holder.need == Need::Fresh) {
        const auto of_host = fresh_by_host_.find(holder.host);
        if (--of_host->second == 0) fresh_by_host_.erase(of_host);
    }
    holders_.erase(found);
}

void ServerBudget::clear() {
    holders_.clear();
    std::fill(std::begin(live_), std::end(live_), 0);
    fresh_by_host_.clear();
}

size_t ServerBudget::fresh_of(const std::string& host) const {
    const auto found = fresh_by_host_.find(host);
    return found == fresh_by_host_.end() ? 0 : found->second;
}

}  // namespace sua::sip
