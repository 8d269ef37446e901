#include "base/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

int OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string* why) {
    // Without O_NONBLOCK, opening a FIFO waits for its other end, possibly for ever.
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        const bool link = errno == ELOOP && (flags & O_NOFOLLOW);
        *why = link ? "a symbolic link" : std::strerror(errno);
        return -1;
    }
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const int status = fcntl(fd, F_GETFL);
    if (!regular || status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        *why = regular ? std::strerror(errno) : "not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

PathHolds InspectPath(const std::string& path, std::string* why) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 && errno == ENOENT) return PathHolds::kNothing;
    const int fd = OpenRegularFile(path, O_RDONLY, 0, why);
    if (fd >= 0) {
        close(fd);
        return PathHolds::kRegularFile;
    }
    struct stat target {};
    if (S_ISLNK(link.st_mode) && stat(path.c_str(), &target) != 0 && errno == ENOENT) {
        *why = "a symbolic link to a missing file";
    }
    return PathHolds::kOther;
}

}  // namespace base
