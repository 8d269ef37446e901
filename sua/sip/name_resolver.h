// Host names to IPv4 addresses, away from the SIP worker and the engine lock.
//
// A lookup may hang for as long as the system's resolver waits, so each runs on a thread of
// its own; the caller gets the answer through a callback on that thread and hands it back to
// the worker. Answers are kept, so a name is looked up once. Numeric addresses never leave
// the calling thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sua::sip {

// Blocking lookup of one name; the numeric address, or nullopt when there is none.
using NameLookup = std::function<std::optional<std::string>(const std::string& host)>;
// The answer of an asynchronous lookup; nullopt when the name does not resolve.
using ResolvedCallback = std::function<void(const std::optional<std::string>& address)>;

// The system's resolver (getaddrinfo, IPv4 only).
std::optional<std::string> system_lookup(const std::string& host);

bool is_numeric_ipv4(const std::string& host);

class NameResolver {
public:
    NameResolver();
    // Lookups still under way end without calling back.
    ~NameResolver();
    NameResolver(const NameResolver&) = delete;
    NameResolver& operator=(const NameResolver&) = delete;

    // The address of host without waiting: itself when numeric, else a kept answer.
    std::optional<std::string> known(const std::string& host) const;
    // Looks host up on a thread of its own and calls done there. Lookups of a name already
    // under way wait for that one; false (and done is not called) when too many names are
    // under way.
    bool resolve(const std::string& host, ResolvedCallback done);
    // Forgets kept answers and replaces the lookup (tests inject one that answers on command).
    void set_lookup(NameLookup lookup);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace sua::sip
