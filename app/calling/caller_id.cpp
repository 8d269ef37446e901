#include "app/calling/caller_id.h"

#include "app/store/text_encoding.h"

namespace app {

namespace {

constexpr const char* kNoName = "00000";

// The URI of a party given as "\"Name\" <sip:...>", "<sip:...>" or "sip:...", without the
// angle brackets and, for a bare URI, without header parameters.
std::string_view UriOfParty(std::string_view party) {
    size_t start = 0;
    if (const size_t quote = party.find('"'); quote != std::string_view::npos && quote < party.find('<'))
        start = party.find('"', quote + 1);
    if (start == std::string_view::npos) return {};
    const size_t open = party.find('<', start);
    if (open == std::string_view::npos) return party.substr(0, party.find(';'));
    party.remove_prefix(open + 1);
    return party.substr(0, party.find('>'));
}

// What follows the scheme of a URI (or the whole text when it has none).
std::string_view AfterScheme(std::string_view uri) {
    const size_t colon = uri.find(':');
    return colon == std::string_view::npos ? uri : uri.substr(colon + 1);
}

bool ContactHasUser(std::string_view remote_contact) {
    return AfterScheme(UriOfParty(remote_contact)).find('@') != std::string_view::npos;
}

// The user part of the party's URI; its host when it has none.
std::string_view UserOrHostOfParty(std::string_view party) {
    const std::string_view address = AfterScheme(UriOfParty(party));
    const size_t at = address.find('@');
    if (at != std::string_view::npos) return address.substr(0, at);
    // An IPv6 host keeps its brackets, inside which colons belong to the address.
    const size_t host_end = address.starts_with('[') ? address.find(']') + 1 : address.find_first_of(":;");
    return address.substr(0, host_end);
}

}  // namespace

std::string CallerNumber(std::string_view remote_contact, std::string_view remote_party) {
    if (!ContactHasUser(remote_contact))
        return CutToBytes(UserOrHostOfParty(remote_party), kCallerTextMaxBytes);
    const std::string head = CutToBytes(remote_contact, kCallerTextMaxBytes);
    std::string_view number = head;
    const size_t colon = number.find(':');
    if (colon != std::string_view::npos) number.remove_prefix(colon + 1);
    return std::string(number.substr(0, number.find('@')));
}

std::string CallerName(std::string_view remote_info) {
    const std::string head = CutToBytes(remote_info, kCallerTextMaxBytes);
    std::string_view name = head;
    const size_t open = name.find('"');
    if (open == std::string_view::npos) return kNoName;
    name.remove_prefix(open + 1);
    return std::string(name.substr(0, name.find('"')));
}

}  // namespace app
