#include "tests/sound/thread_wakeups.h"

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>

#include <map>
#include <mutex>

namespace sound_test {
namespace {

std::mutex g_mutex;
bool g_counting = false;
std::string g_prefix;
std::map<std::string, unsigned> g_counts;

void count_call() {
    std::lock_guard lock(g_mutex);
    if (!g_counting) return;
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    if (std::string_view(name).starts_with(g_prefix)) ++g_counts[name];
}

}  // namespace

ThreadWakeups::ThreadWakeups(std::string name_prefix) {
    std::lock_guard lock(g_mutex);
    g_prefix = std::move(name_prefix);
    g_counts.clear();
    g_counting = true;
}

ThreadWakeups::~ThreadWakeups() {
    std::lock_guard lock(g_mutex);
    g_counting = false;
}

unsigned ThreadWakeups::count(const std::string& thread_name) const {
    std::lock_guard lock(g_mutex);
    const auto found = g_counts.find(thread_name);
    return found == g_counts.end() ? 0 : found->second;
}

}  // namespace sound_test

// Stands in for the C library's poll() in the whole process, the sound libraries included.
extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    using Poll = int (*)(struct pollfd*, nfds_t, int);
    static const auto real_poll = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    sound_test::count_call();
    return real_poll(fds, count, timeout);
}
