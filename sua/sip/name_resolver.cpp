#include "sua/sip/name_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "sua/thread_start.h"

namespace sua::sip {
namespace {

// A peer can name hosts in its Contact; a bound on lookups under way bounds the threads.
constexpr size_t kMaxLookupsUnderWay = 8;

}  // namespace

// Shared with the lookup threads, which may outlive the resolver's owner.
struct NameResolver::State {
    mutable std::mutex lock;
    NameLookup lookup = &system_lookup;
    std::map<std::string, std::string> known;
    std::map<std::string, std::vector<ResolvedCallback>> waiting;
    unsigned generation = 0;  // answers of a replaced lookup are not kept
};

std::optional<std::string> system_lookup(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return std::string(text);
}

bool is_numeric_ipv4(const std::string& host) {
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

NameResolver::NameResolver() : state_(std::make_shared<State>()) {}

NameResolver::~NameResolver() {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->waiting.clear();
}

std::optional<std::string> NameResolver::known(const std::string& host) const {
    if (is_numeric_ipv4(host)) return host;
    std::lock_guard<std::mutex> hold(state_->lock);
    auto found = state_->known.find(host);
    if (found == state_->known.end()) return std::nullopt;
    return found->second;
}

bool NameResolver::resolve(const std::string& host, ResolvedCallback done) {
    NameLookup lookup;
    unsigned generation = 0;
    {
        std::lock_guard<std::mutex> hold(state_->lock);
        auto under_way = state_->waiting.find(host);
        if (under_way != state_->waiting.end()) {
            under_way->second.push_back(std::move(done));
            return true;
        }
        if (state_->waiting.size() >= kMaxLookupsUnderWay) return false;
        state_->waiting[host].push_back(std::move(done));
        lookup = state_->lookup;
        generation = state_->generation;
    }
    start_thread([state = state_, host, lookup, generation] {
        const std::optional<std::string> address = lookup(host);
        std::vector<ResolvedCallback> callbacks;
        {
            std::lock_guard<std::mutex> hold(state->lock);
            if (address && generation == state->generation) state->known[host] = *address;
            auto waiting = state->waiting.find(host);
            if (waiting != state->waiting.end()) {
                callbacks.swap(waiting->second);
                state->waiting.erase(waiting);
            }
        }
        for (auto& callback : callbacks) callback(address);
    }).detach();
    return true;
}

void NameResolver::set_lookup(NameLookup lookup) {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->lookup = std::move(lookup);
    state_->known.clear();
    ++state_->generation;
}

}  // namespace sua::sip
