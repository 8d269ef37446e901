// Opening files the phone keeps in the user's folders, where anything may stand at a file's
// name: only a regular file is taken, and the open never waits on a FIFO or a device.
#pragma once

#include <string>
#include <sys/types.h>

namespace base {

// open(2) with these flags (O_CLOEXEC is added), taken only when it gives a regular file.
// Returns the descriptor, in blocking mode, or -1 with the reason in `why`: the system's
// error text, "a symbolic link" when O_NOFOLLOW met one, or "not a regular file".
int OpenRegularFile(const std::string& path, int flags, mode_t mode, std::string* why);

// What stands at a name the phone keeps a file under. A symbolic link counts as what it leads
// to; one that leads nowhere is kOther, so that nothing is created through it.
enum class PathHolds { kNothing, kRegularFile, kOther };
// With kOther, `why` says what stands there.
PathHolds InspectPath(const std::string& path, std::string* why);

}  // namespace base
