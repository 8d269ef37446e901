#include "app/store/carried_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/phone_tables.h"
#include "app/store/database.h"
#include "base/regular_file.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "resources/carried_files.h"
#include "sua/log.h"
#include "uikit/messages.h"

namespace app {

namespace {

constexpr const char* kLogSender = "main_dlg";

bool WriteAll(int fd, std::span<const unsigned char> data, std::string* why) {
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *why = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// Writes beside the target and renames over it, so a full disk never leaves a cut file and
// whatever stood at the name (a link, a FIFO) is replaced, never written through. The
// temporary file is made anew for the same reason.
bool WriteReplacing(const std::string& path, std::span<const unsigned char> data, bool private_file,
                    std::string* why) {
    const std::string temporary = path + ".new";
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        private_file ? 0600 : 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    bool done = WriteAll(fd, data, why);
    if (close(fd) != 0 && done) {
        *why = std::strerror(errno);
        done = false;
    }
    if (done && std::rename(temporary.c_str(), path.c_str()) != 0) {
        *why = std::strerror(errno);
        done = false;
    }
    if (!done) unlink(temporary.c_str());
    return done;
}

}  // namespace

bool ExtractResourceFile(const std::string& path, std::span<const unsigned char> data,
                         bool overwrite, bool private_file) {
    std::string why;
    const base::PathHolds holds = base::InspectPath(path, &why);
    if (!overwrite && holds == base::PathHolds::kRegularFile) return true;
    // Something that is not a file stands where one is kept: it may be the user's, so it is
    // left alone.
    const bool refused = !overwrite && holds == base::PathHolds::kOther;
    if (!refused && WriteReplacing(path, data, private_file, &why)) return true;
    sua::log_write(1, kLogSender, "Unable to write %s: %s", path.c_str(), why.c_str());
    platform::MessageBox(nullptr, "Please run as Administrator..", "", uikit::MB_ICONERROR);
    return false;
}

void WriteCarriedFiles() {
    ExtractResourceFile(platform::JoinPath(g_appDataDir, kRingFileName), resources::ring_tone(), false);
    const std::string database = platform::JoinPath(g_appDataDir, kDatabaseFileName);
    // An earlier start that could not write the template (a full disk) left the file empty.
    const bool empty = DatabaseHoldsNothing(database);
    if (empty) {
        sua::log_write(1, kLogSender, "%s holds none of the phone's tables: replacing it with the template",
                       database.c_str());
    }
    // The database holds the account passwords.
    ExtractResourceFile(database, resources::database_template(), empty, true);
    ExtractResourceFile(platform::JoinPath(g_appDataDir, kSkinFileName), resources::skin_package(), true);
}

}  // namespace app
