// Settings and account rows of a database file anyone may have edited: whatever they hold,
// loading never crashes, and what was loaded is written back and read again unchanged.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/accounts/account_slots.h"
#include "app/store/database.h"
#include "app/store/system_settings.h"

namespace {

using namespace app;

constexpr const char* kSchema =
    "CREATE TABLE account (desk_answer_type NUMERIC, phone_type NUMERIC, reg_disp_name TEXT, "
    "reg_isp TEXT, is_default NUMERIC, is_enable NUMERIC, reg_pwd TEXT, reg_timeout TEXT, "
    "reg_user TEXT, reg_srv TEXT);"
    "CREATE TABLE system (lang NUMERIC, rcd_path TEXT, first_run , local_rtp_port_start TEXT, "
    "local_sip_port TEXT, log_level NUMERIC, microphone_dev NUMERIC, rtp_red NUMERIC, "
    "snd_rx_level NUMERIC, snd_tx_level NUMERIC, speaker_dev NUMERIC);";

// Splits the input at NUL bytes into column values.
std::vector<std::string> Fields(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> fields(count);
    size_t field = 0;
    for (size_t i = 0; i < size && field < count; ++i) {
        if (data[i] == 0) ++field;
        else fields[field].push_back(static_cast<char>(data[i]));
    }
    return fields;
}

void InsertRow(sqlite3* db, const char* sql, const std::vector<std::string>& values) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
        sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].data(),
                          static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
    }
    sqlite3_step(statement);
    sqlite3_finalize(statement);
}

bool SameSettings(const SystemSettings& a, const SystemSettings& b) {
    return a.lang == b.lang && a.local_sip_port == b.local_sip_port &&
           a.local_rtp_port_start == b.local_rtp_port_start && a.snd_tx_level == b.snd_tx_level &&
           a.snd_rx_level == b.snd_rx_level && a.log_level == b.log_level &&
           a.microphone_dev == b.microphone_dev && a.speaker_dev == b.speaker_dev &&
           a.rtp_red == b.rtp_red && a.first_run == b.first_run && a.rcd_path == b.rcd_path;
}

bool SameSlot(const AccountSlot& a, const AccountSlot& b) {
    return a.reg_srv == b.reg_srv && a.reg_user == b.reg_user && a.login == b.login &&
           a.reg_pwd == b.reg_pwd && a.reg_timeout == b.reg_timeout && a.is_enable == b.is_enable &&
           a.is_default == b.is_default && a.reg_isp == b.reg_isp &&
           a.reg_disp_name == b.reg_disp_name && a.phone_type == b.phone_type &&
           a.desk_answer_type == b.desk_answer_type;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("korvan-fuzz-" + std::to_string(getpid()) + ".dat"))
            .string();
    std::filesystem::remove(path);
    const std::vector<std::string> fields = Fields(data, size, 21);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    InsertRow(db, "insert into system values(?,?,?,?,?,?,?,?,?,?,?)",
              {fields.begin(), fields.begin() + 11});
    InsertRow(db, "insert into account values(?,?,?,?,?,?,?,?,?,?)", {fields.begin() + 11, fields.end()});
    sqlite3_close(db);

    OpenDatabase(path);
    // Durability is no concern here; syncing every write would slow each run a hundredfold.
    ExecStatement("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY");
    LoadSystemSettings();
    LoadAccountSlots(nullptr);
    const SystemSettings settings = g_settings;
    const auto slots = g_accounts;
    SaveAccountSlots();
    SaveSystemSettings();
    LoadSystemSettings();
    LoadAccountSlots(nullptr);
    if (!SameSettings(settings, g_settings)) std::abort();
    for (size_t i = 0; i < ACCOUNT_SLOT_COUNT; ++i) {
        // An unconfigured slot is not written back, so only configured ones must survive.
        if (!slots[i].reg_srv.empty() && !SameSlot(slots[i], g_accounts[i])) std::abort();
    }
    CloseDatabase();
    std::filesystem::remove(path);
    return 0;
}
