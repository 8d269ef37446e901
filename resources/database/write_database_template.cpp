// Build step: creates the database template that the executable carries from a SQL script.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs every statement in `sql`. On failure it prints SQLite's message, or a fallback when none
// was given, frees that message and returns false.
bool run(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "sqlite: %s\n", error ? error : "unknown error");
    sqlite3_free(error);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCRIPT.sql OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream script_file(argv[1]);
    std::stringstream script;
    script << script_file.rdbuf();
    // A script that cannot be opened leaves the file stream failed, so the tool exits with 1
    // before the output is touched.
    if (!script_file) return 1;

    // Removing any earlier output makes sqlite3_open create a new file instead of opening the old
    // database.
    std::remove(argv[2]);
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(argv[2], &db) == SQLITE_OK &&
                    run(db, "PRAGMA page_size=1024; PRAGMA encoding='UTF-8';") &&
                    run(db, "BEGIN; " + script.str() + " COMMIT;");
    sqlite3_close(db);
    return ok ? 0 : 1;
}
