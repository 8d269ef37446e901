// How many server transactions may live at once. Each lives until its timers end (32 s on UDP
// after its final answer), so a sender's flood would otherwise grow the engine without end.
//
// Requests that start something new are refused (with a stateless 503) beyond a bound in all,
// and beyond half of it from one sending host, so that one host's flood leaves room for the
// others. The other requests of live dialogs have a bound of their own. A request that ends
// something that lives, the BYE of a live dialog or the CANCEL of a live INVITE, has a bound
// above all the INVITEs and dialogs there can be, so it is refused only to a dialog's peer that
// floods its own dialog (with BYEs of stale CSeq, which end nothing).
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace sua::sip {

class ServerBudget {
public:
    enum class Need {
        Fresh,     // starts something: a new call, a MESSAGE, a request of no dialog
        InDialog,  // continues a live dialog: a re-INVITE, an INFO
        Ending,    // ends what lives: the BYE of a live dialog, the CANCEL of a live INVITE
    };

    static constexpr size_t kMaxFresh = 256;
    static constexpr size_t kMaxFreshPerHost = kMaxFresh / 2;
    static constexpr size_t kMaxInDialog = 256;
    static constexpr size_t kMaxEnding = 2 * (kMaxFresh + kMaxInDialog);

    bool admits(Need need, const std::string& host) const;
    void opened(int tsx, Need need, const std::string& host);
    // Ids of client transactions are ignored.
    void closed(int tsx);
    void clear();

private:
    struct Holder {
        Need need;
        std::string host;
    };
    static size_t bound_of(Need need);
    size_t& live_of(Need need) { return live_[static_cast<size_t>(need)]; }
    size_t live_of(Need need) const { return live_[static_cast<size_t>(need)]; }
    size_t fresh_of(const std::string& host) const;

    std::map<int, Holder> holders_;
    size_t live_[3] = {};
    std::map<std::string, size_t> fresh_by_host_;
};

}  // namespace sua::sip
