// The cipher configuration file: one "<index> c<cipher number> <key>" entry a line, "#" comments.
#include <cctype>
#include <cstdio>

#include "sipstack/crypto/crypto_log.h"
#include "sipstack/crypto/crypto_state.h"

using sipcpe_crypto_internal::crypto_log;

namespace {

constexpr int kLineSize = 1024;  // longer lines are handled in pieces of 1023 characters
constexpr int kFieldSize = 100;  // cipher token and key, 99 characters each

// A %99s conversion that stopped before a blank or the end of the text cut a longer field.
bool field_was_cut(const char* line, int field_end) {
    const unsigned char next = static_cast<unsigned char>(line[field_end]);
    return next != '\0' && !std::isspace(next);
}

// Reads "%d c%s %s"; refuses a line whose cipher token or key does not fit its buffer.
bool parse_and_add(const char* line) {
    int security_index = 0;
    char cipher_token[kFieldSize] = {};
    char key[kFieldSize] = {};
    int token_end = 0;
    int key_end = 0;
    static_assert(kFieldSize == 100, "the widths below leave room for the NUL");
    const int fields = std::sscanf(line, "%d c%99s%n %99s%n", &security_index, cipher_token,
                                   &token_end, key, &key_end);
    if (fields != 3) return false;
    if (field_was_cut(line, token_end) || field_was_cut(line, key_end)) return false;
    return sipcpe_crypto_add_entry(security_index, cipher_token, key) == 0;
}

}  // namespace

int sipcpe_crypto_load_config(const char* filename) {
    if (!filename) {
        crypto_log("filename is null...\n");
        return -1;
    }
    FILE* file = std::fopen(filename, "r");
    if (!file) {
        crypto_log("open file err\n");
        return -1;
    }
    char line[kLineSize];
    int line_number = 0;
    while (std::fgets(line, sizeof line, file)) {
        ++line_number;
        if (line[0] == '#') {
            crypto_log("%d comments lines\n", line_number);
        } else if (parse_and_add(line)) {
            crypto_log("parse %d line, ok...\n", line_number);
        } else {
            crypto_log("parse %d line err, disregard it\n", line_number);
        }
    }
    std::fclose(file);
    return 0;
}
