// Loads the fuzz input as the cipher configuration file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sipstack/crypto/sipcpe_crypto.h"
#include "sua/log.h"

namespace {

std::string g_config_path;

void remove_config() {
    std::remove(g_config_path.c_str());
}

// One file per process, reused for every input.
const std::string& config_path() {
    if (g_config_path.empty()) {
        std::string name = (std::filesystem::temp_directory_path() / "crypto_conf_XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd < 0) std::abort();
        close(fd);
        g_config_path = name;
        std::atexit(remove_config);
        // Every log line is formatted but none is printed.
        sua::LogSettings settings;
        settings.console_level = 0;
        sua::configure_log(settings);
        sua::set_log_sink([](int, const std::string&) {});
        sipcpe_crypto_set_log(sua::log_vwrite);
    }
    return g_config_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = config_path();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    sipcpe_crypto_reset_for_tests();
    sipcpe_crypto_init(path.c_str());
    return 0;
}
