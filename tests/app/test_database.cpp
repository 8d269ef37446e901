#include "tests/app/test_database.h"

#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvan-app-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // A test may have made folders read-only; give them back before removing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        if (entry.is_directory(ignored)) {
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void RunSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sql failed: " + message + " in " + sql);
}

std::string QueryText(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (const auto* text = sqlite3_column_text(statement, 0)) {
            result = reinterpret_cast<const char*>(text);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

void WriteTemplateDatabase(const std::string& path) {
    RunSql(path,
           "PRAGMA page_size=1024;"
           "CREATE TABLE history (display_name TEXT, answered NUMERIC, id INTEGER PRIMARY KEY, "
           "length TEXT, number TEXT, time TEXT, type NUMERIC);"
           "CREATE TABLE addr (email TEXT, id INTEGER PRIMARY KEY, name TEXT, phone TEXT, "
           "type NUMERIC);"
           "CREATE TABLE account (desk_answer_type NUMERIC, phone_type NUMERIC, reg_disp_name TEXT, "
           "reg_isp TEXT, is_default NUMERIC, is_enable NUMERIC, reg_pwd TEXT, reg_timeout TEXT, "
           "reg_user TEXT, reg_srv TEXT);"
           "CREATE TABLE system (lang NUMERIC, rcd_path TEXT, first_run , local_rtp_port_start "
           "TEXT, local_sip_port TEXT, log_level NUMERIC, microphone_dev NUMERIC, rtp_red NUMERIC, "
           "snd_rx_level NUMERIC, snd_tx_level NUMERIC, speaker_dev NUMERIC);"
           "INSERT INTO system VALUES (1, '', '0', '20000', '8200', 0, '', 1, 30, 30, '');");
}
