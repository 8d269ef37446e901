#include "app/store/carried_files.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "app/phone_tables.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "resources/carried_files.h"
#include "uikit/messages.h"

namespace app {

namespace {

bool Exists(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool WriteAll(int fd, std::span<const unsigned char> data) {
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Writes beside the target and renames over it, so a full disk never leaves a cut file.
bool WriteReplacing(const std::string& path, std::span<const unsigned char> data, bool private_file) {
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                        private_file ? 0600 : 0644);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, data);
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool ExtractResourceFile(const std::string& path, std::span<const unsigned char> data,
                         bool overwrite, bool private_file) {
    if (!overwrite && Exists(path)) return true;
    if (WriteReplacing(path, data, private_file)) return true;
    platform::MessageBox(nullptr, "Please run as Administrator..", "", uikit::MB_ICONERROR);
    return false;
}

void WriteCarriedFiles() {
    ExtractResourceFile(platform::JoinPath(g_appDataDir, kRingFileName), resources::ring_tone(), false);
    // The database holds the account passwords.
    ExtractResourceFile(platform::JoinPath(g_appDataDir, kDatabaseFileName), resources::database_template(),
                        false, true);
    ExtractResourceFile(platform::JoinPath(g_appDataDir, kSkinFileName), resources::skin_package(), true);
}

}  // namespace app
