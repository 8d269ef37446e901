#include "sua/sip/sent_datagrams.h"

namespace sua::sip {

const std::string* SentDatagrams::find(const std::string& printed) const {
    auto found = datagrams_.find(printed);
    return found == datagrams_.end() ? nullptr : &found->second;
}

void SentDatagrams::remember(const std::string& printed, const std::string& datagram) {
    if (datagrams_.count(printed)) return;
    if (order_.size() >= kCapacity) {
        datagrams_.erase(order_.front());
        order_.pop_front();
    }
    datagrams_.emplace(printed, datagram);
    order_.push_back(printed);
}

void SentDatagrams::clear() {
    datagrams_.clear();
    order_.clear();
}

}  // namespace sua::sip
