// The enciphered datagrams of the messages sent lately, keyed by their printed text.
//
// A message that leaves again with the same text is a retransmission (a new request has a
// new branch or CSeq, a new response answers another request): it is sent as the bytes
// enciphered the first time, so the cipher runs, and logs, once per message.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>

namespace sua::sip {

class SentDatagrams {
public:
    // A message is retransmitted for at most 32 s; this many fit in that time with room.
    static constexpr size_t kCapacity = 256;

    // The datagram sent for this printed text, or null when it was not sent lately.
    const std::string* find(const std::string& printed) const;
    // Remembers a datagram, forgetting the oldest one when full.
    void remember(const std::string& printed, const std::string& datagram);
    void clear();

private:
    std::unordered_map<std::string, std::string> datagrams_;
    std::deque<std::string> order_;  // printed texts, oldest first
};

}  // namespace sua::sip
