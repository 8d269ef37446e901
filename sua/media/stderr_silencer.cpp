/*
 * Points standard error at /dev/null for the lifetime of a StderrSilencer and restores it
 * afterwards. A process-wide mutex held from construction to destruction keeps overlapping
 * silencers apart.
 */
#include "sua/media/stderr_silencer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace sua::media {
namespace {

std::mutex& silencer_mutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

StderrSilencer::StderrSilencer() {
    silencer_mutex().lock();
    std::fflush(stderr);
    int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If /dev/null cannot be opened, stderr stays as it is and saved_fd_ stays -1, so the
    // destructor only unlocks.
    if (null_fd < 0) return;
    saved_fd_ = dup(STDERR_FILENO);
    if (saved_fd_ >= 0) dup2(null_fd, STDERR_FILENO);
    close(null_fd);
}

StderrSilencer::~StderrSilencer() {
    std::fflush(stderr);
    if (saved_fd_ >= 0) {
        dup2(saved_fd_, STDERR_FILENO);
        close(saved_fd_);
    }
    silencer_mutex().unlock();
}

}  // namespace sua::media
