#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "app/accounts/account_slots.h"
#include "app/store/database.h"
#include "app/store/kept_writes.h"
#include "app/store/system_settings.h"
#include "app/phone_tables.h"
#include "tests/app/test_database.h"

namespace {

using namespace app;

class DataStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_moduleDir = dir_.path() + "/program/";
        db_path_ = dir_.File("zqm_cfg_k35.dat");
        WriteTemplateDatabase(db_path_);
        ResetPhoneTables();
    }
    void TearDown() override { CloseDatabase(); }

    void Open() { ASSERT_TRUE(OpenDatabase(db_path_)); }
    void SetSystem(const std::string& column, const std::string& sql_value) {
        RunSql(db_path_, "update system set " + column + " = " + sql_value);
    }

    TempDir dir_;
    std::string db_path_;
};

TEST_F(DataStoreTest, TemplateLoadsEnglishDefaultsAndNoAccount) {
    Open();
    LoadSystemSettings();
    EXPECT_EQ(g_settings.lang, 1);
    EXPECT_EQ(ReadLanguage(), 1);
    EXPECT_EQ(g_settings.local_sip_port, 8200);
    EXPECT_EQ(g_settings.local_rtp_port_start, 20000);
    EXPECT_EQ(g_settings.snd_tx_level, 30);
    EXPECT_EQ(g_settings.snd_rx_level, 30);
    EXPECT_EQ(g_settings.log_level, 0);
    EXPECT_TRUE(g_settings.rtp_red);
    EXPECT_FALSE(g_settings.first_run);
    EXPECT_EQ(g_settings.rcd_path, g_moduleDir);
    LoadAccountSlots(nullptr);
    EXPECT_TRUE(NoAccountConfigured());
}

// One stored column value (as SQL) and the field it must load as.
struct SettingCase {
    const char* column;
    const char* sql_value;
    int (*field)();
    int expected;
};

int SipPort() { return g_settings.local_sip_port; }
int RtpPort() { return g_settings.local_rtp_port_start; }
int TxLevel() { return g_settings.snd_tx_level; }
int RxLevel() { return g_settings.snd_rx_level; }
int LogLevel() { return g_settings.log_level; }
int Lang() { return g_settings.lang; }
int Red() { return g_settings.rtp_red; }

TEST_F(DataStoreTest, SettingsNumbersLoadLikeAtoiWithDefaultsAndLowBits) {
    const SettingCase cases[] = {
        {"local_sip_port", "'0'", SipPort, 8200},
        {"local_sip_port", "'abc'", SipPort, 8200},
        {"local_sip_port", "NULL", SipPort, 8200},
        {"local_sip_port", "'70000'", SipPort, 4464},
        {"local_sip_port", "'  5070 tail'", SipPort, 5070},
        {"local_sip_port", "'-1'", SipPort, 65535},
        {"local_sip_port", "'4294975496'", SipPort, 8200},
        {"local_rtp_port_start", "'0'", RtpPort, 20000},
        {"local_rtp_port_start", "30000", RtpPort, 30000},
        {"snd_tx_level", "0", TxLevel, 30},
        {"snd_tx_level", "NULL", TxLevel, 30},
        {"snd_tx_level", "300", TxLevel, 44},
        {"snd_rx_level", "'0'", RxLevel, 30},
        {"snd_rx_level", "55", RxLevel, 55},
        {"log_level", "261", LogLevel, 5},
        {"lang", "'zh'", Lang, 0},
        {"lang", "0", Lang, 0},
        {"lang", "3.7", Lang, 3},
        {"rtp_red", "0", Red, 0},
        {"rtp_red", "'2'", Red, 1},
        {"rtp_red", "NULL", Red, 0},
        {"rtp_red", "x'31'", Red, 1},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.sql_value);
        WriteTemplateDatabase(dir_.File("case.dat"));
        db_path_ = dir_.File("case.dat");
        SetSystem(c.column, c.sql_value);
        Open();
        LoadSystemSettings();
        EXPECT_EQ(c.field(), c.expected);
        CloseDatabase();
        std::remove(db_path_.c_str());
    }
}

TEST_F(DataStoreTest, SettingsTextsNullsAndLongValues) {
    const std::string long_device(100, 'd');
    // 130 two-byte characters: the 259-byte limit falls inside one of them.
    std::string long_path;
    for (int i = 0; i < 130; ++i) long_path += "\xc3\xa9";
    RunSql(db_path_, "update system set microphone_dev = '" + long_device +
                         "', speaker_dev = NULL, rcd_path = '" + long_path + "'");
    Open();
    LoadSystemSettings();
    EXPECT_EQ(g_settings.microphone_dev, std::string(63, 'd'));
    EXPECT_EQ(g_settings.speaker_dev, "");
    EXPECT_EQ(g_settings.rcd_path, long_path.substr(0, 258));
}

TEST_F(DataStoreTest, MissingSystemRowGivesChineseLayoutAndDefaultsAndQuitWritesRowAgain) {
    RunSql(db_path_, "delete from system");
    Open();
    LoadSystemSettings();
    EXPECT_EQ(ReadLanguage(), 0);
    EXPECT_EQ(g_settings.lang, 0);
    EXPECT_FALSE(g_settings.rtp_red);
    EXPECT_EQ(g_settings.local_sip_port, 8200);
    EXPECT_EQ(g_settings.snd_rx_level, 30);
    SaveSystemSettings();
    EXPECT_EQ(QueryText(db_path_, "select local_sip_port from system"), "8200");
    EXPECT_EQ(QueryText(db_path_, "select rcd_path from system"), g_moduleDir);
}

TEST_F(DataStoreTest, HostileSettingsTextsSurviveWriteBackUnchanged) {
    Open();
    LoadSystemSettings();
    g_settings.microphone_dev = "Mic 'A'', \"x\"";
    g_settings.speaker_dev = "'); drop table account; --";
    g_settings.rcd_path = std::string(259, '\'');
    g_settings.lang = 0;
    g_settings.local_sip_port = 65535;
    const SystemSettings saved = g_settings;
    SaveSystemSettings();
    g_settings = {};
    LoadSystemSettings();
    EXPECT_EQ(g_settings.microphone_dev, saved.microphone_dev);
    EXPECT_EQ(g_settings.speaker_dev, saved.speaker_dev);
    EXPECT_EQ(g_settings.rcd_path, saved.rcd_path);
    EXPECT_EQ(g_settings.lang, 0);
    EXPECT_EQ(g_settings.local_sip_port, 65535);
    EXPECT_EQ(QueryText(db_path_, "select count(*) from system"), "1");
    EXPECT_EQ(QueryText(db_path_, "select count(*) from account"), "0");
}

AccountSlot MakeSlot(const std::string& server, const std::string& user) {
    AccountSlot slot;
    slot.reg_srv = server;
    slot.reg_user = user;
    slot.login = user;
    slot.reg_pwd = "secret";
    slot.reg_timeout = "60";
    slot.is_enable = true;
    return slot;
}

TEST_F(DataStoreTest, AccountsRoundTripWithHostileTextsAndLimits) {
    Open();
    LoadAccountSlots(nullptr);
    AccountSlot hostile = MakeSlot("pbx.example:5060", "o'brien");
    hostile.reg_pwd = std::string(64, 'p');
    hostile.reg_isp = "Tel'co";
    hostile.reg_disp_name = "x', '1'); delete from system; --";
    hostile.is_default = true;
    hostile.phone_type = true;
    hostile.desk_answer_type = true;
    g_accounts[0] = hostile;
    g_accounts[2] = MakeSlot("10.0.0.1:8060", "abc");
    g_accounts[2].reg_pwd = std::string(65, 'q');
    SaveAccountSlots();
    EXPECT_EQ(QueryText(db_path_, "select count(*) from system"), "1");

    std::vector<size_t> loaded_order;
    LoadAccountSlots([&](size_t slot) { loaded_order.push_back(slot); });
    EXPECT_EQ(loaded_order, (std::vector<size_t>{0, 1}));
    const AccountSlot& first = g_accounts[0];
    EXPECT_EQ(first.reg_user, "o'brien");
    EXPECT_EQ(first.login, "o'brien");
    EXPECT_EQ(first.reg_pwd, std::string(64, 'p'));
    EXPECT_EQ(first.reg_isp, "Tel'co");
    EXPECT_EQ(first.reg_disp_name, hostile.reg_disp_name);
    EXPECT_TRUE(first.is_default && first.phone_type && first.desk_answer_type && first.is_enable);
    EXPECT_EQ(first.acc_id, -1);
    // The configured slot 2 moves up to slot 1; its 65th password character is lost.
    EXPECT_EQ(g_accounts[1].reg_user, "abc");
    EXPECT_EQ(g_accounts[1].login, "abc");
    EXPECT_EQ(g_accounts[1].reg_pwd, std::string(64, 'q'));
    EXPECT_TRUE(g_accounts[2].reg_srv.empty());
}

TEST_F(DataStoreTest, AccountColumnsOfOtherToolsLoadCutAndAtMostThreeRows) {
    const std::string values =
        "(NULL, 'abc', '1x', NULL, 'yes', '" + std::string(200, 's') + "', '" +
        std::string(70, 'u') + "', '123456789', 'isp', 'name')";
    std::string sql;
    for (int i = 0; i < 4; ++i) {
        sql += "insert into account(desk_answer_type, phone_type, is_enable, is_default, reg_pwd,"
               " reg_srv, reg_user, reg_timeout, reg_isp, reg_disp_name) values" + values + ";";
    }
    RunSql(db_path_, sql);
    Open();
    LoadAccountSlots(nullptr);
    for (const AccountSlot& slot : g_accounts) {
        EXPECT_EQ(slot.reg_srv, std::string(127, 's'));
        EXPECT_EQ(slot.reg_user, std::string(63, 'u'));
        EXPECT_EQ(slot.reg_timeout, "1234567");
        EXPECT_FALSE(slot.desk_answer_type);
        EXPECT_FALSE(slot.phone_type);  // 'abc' reads as 0
        EXPECT_TRUE(slot.is_enable);    // '1x' reads as 1
        EXPECT_FALSE(slot.is_default);
    }
    SaveAccountSlots();
    EXPECT_EQ(QueryText(db_path_, "select count(*) from account"), "3");
}

TEST_F(DataStoreTest, SavingBeforeTheSlotsWereLoadedKeepsStoredAccounts) {
    RunSql(db_path_, "insert into account(reg_srv, reg_user) values('pbx:5060', 'kept')");
    Open();
    SaveAccountSlots();
    EXPECT_EQ(QueryText(db_path_, "select reg_user from account"), "kept");
}

TEST_F(DataStoreTest, FileThatIsNotADatabaseLeavesDefaultsAndStoresNothing) {
    db_path_ = dir_.File("garbage.dat");
    const std::string garbage(4096, 'G');
    std::ofstream(db_path_) << garbage;
    EXPECT_FALSE(OpenDatabase(db_path_));
    LoadSystemSettings();
    EXPECT_EQ(ReadLanguage(), 0);
    EXPECT_EQ(g_settings.local_sip_port, 8200);
    LoadAccountSlots(nullptr);
    EXPECT_TRUE(NoAccountConfigured());
    SaveSystemSettings();
    ExecStatement("insert into history(number) values('1')");
    EXPECT_EQ(LastInsertRowId(), 0);
    std::ifstream in(db_path_);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

TEST_F(DataStoreTest, NewDatabaseFileIsPrivate) {
    const std::string path = dir_.File("new.dat");
    ASSERT_TRUE(OpenDatabase(path));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Another process's connection holding the whole database with BEGIN EXCLUSIVE.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        sqlite3_exec(db_, "begin exclusive", nullptr, nullptr, nullptr);
    }
    ~ExclusiveLock() {
        if (releaser_.joinable()) releaser_.join();
        Release();
        sqlite3_close(db_);
    }
    void Release() { sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr); }
    void ReleaseAfter(std::chrono::milliseconds delay) {
        releaser_ = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            Release();
        });
    }

private:
    sqlite3* db_ = nullptr;
    std::thread releaser_;
};

constexpr std::chrono::milliseconds kShortBusyTimeout{300};

// A lock held past the busy timeout fails the reads; the quit must then keep what is stored
// rather than write the defaults and the empty slots over it.
TEST_F(DataStoreTest, TablesLockedLongerThanTheBusyTimeoutAreNotWrittenBack) {
    RunSql(db_path_, "insert into account(reg_srv, reg_user) values('pbx:5060', 'kept')");
    SetSystem("snd_tx_level", "'55'");
    ASSERT_TRUE(OpenDatabase(db_path_, kShortBusyTimeout));
    {
        ExclusiveLock lock(db_path_);
        LoadSystemSettings();
        LoadAccountSlots(nullptr);
    }
    EXPECT_EQ(g_settings.snd_tx_level, 30);  // the defaults meanwhile
    EXPECT_TRUE(NoAccountConfigured());
    SaveAccountSlots();
    SaveSystemSettings();
    EXPECT_EQ(QueryText(db_path_, "select reg_user from account"), "kept");
    EXPECT_EQ(QueryText(db_path_, "select snd_tx_level from system"), "55");
}

TEST_F(DataStoreTest, LockReleasedWithinTheBusyTimeoutIsWaitedFor) {
    RunSql(db_path_, "insert into account(reg_srv, reg_user) values('pbx:5060', 'kept')");
    SetSystem("snd_tx_level", "'55'");
    ASSERT_TRUE(OpenDatabase(db_path_, std::chrono::seconds(5)));
    {
        ExclusiveLock lock(db_path_);
        lock.ReleaseAfter(std::chrono::milliseconds(200));
        LoadSystemSettings();
    }
    {
        ExclusiveLock lock(db_path_);
        lock.ReleaseAfter(std::chrono::milliseconds(200));
        LoadAccountSlots(nullptr);
    }
    EXPECT_EQ(g_settings.snd_tx_level, 55);
    EXPECT_EQ(g_accounts[0].reg_user, "kept");
    g_accounts[0].reg_user = "renamed";
    g_settings.snd_tx_level = 66;
    SaveAccountSlots();
    SaveSystemSettings();
    EXPECT_EQ(QueryText(db_path_, "select reg_user from account"), "renamed");
    EXPECT_EQ(QueryText(db_path_, "select snd_tx_level from system"), "66");
}

// At quit the kept writes wait for the lock; a write made meanwhile is kept at once behind them,
// not held for their wait, and is written after them once the lock goes.
TEST_F(DataStoreTest, AWriteMadeWhileKeptWritesWaitForTheLockIsKeptBehindThem) {
    ASSERT_TRUE(OpenDatabase(db_path_, std::chrono::seconds(30)));
    sqlite3* db = g_db;
    ExclusiveLock lock(db_path_);
    ASSERT_EQ(WriteOrKeep(db, {"update system set snd_tx_level = '41'"}), WriteResult::kKept);
    std::thread quitting([] { CloseDatabase(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    EXPECT_EQ(WriteOrKeep(db, {"update system set snd_tx_level = snd_tx_level + 1"}), WriteResult::kKept);
    lock.Release();
    quitting.join();
    EXPECT_EQ(QueryText(db_path_, "select snd_tx_level from system"), "42");
}

// Each table is rewritten in one transaction: when the write fails part way, or cannot start
// at all, the old rows stay whole.
TEST_F(DataStoreTest, FailedWriteBackLeavesTheOldRowsWhole) {
    RunSql(db_path_,
           "insert into account(reg_srv, reg_user) values('pbx:5060', 'first');"
           "insert into account(reg_srv, reg_user) values('pbx:5060', 'second');");
    SetSystem("snd_tx_level", "'55'");
    ASSERT_TRUE(OpenDatabase(db_path_, kShortBusyTimeout));
    LoadSystemSettings();
    LoadAccountSlots(nullptr);
    g_accounts[0].reg_user = "changed";
    g_accounts[1].reg_user = "refused";
    g_settings.snd_tx_level = 66;
    RunSql(db_path_,
           "create trigger refuse_account before insert on account when new.reg_user = 'refused' "
           "begin select raise(abort, 'refused'); end;"
           "create trigger refuse_system before insert on system when new.snd_tx_level = 66 "
           "begin select raise(abort, 'refused'); end;");
    SaveAccountSlots();
    SaveSystemSettings();
    EXPECT_EQ(QueryText(db_path_, "select group_concat(reg_user) from account"), "first,second");
    EXPECT_EQ(QueryText(db_path_, "select snd_tx_level from system"), "55");

    g_accounts[1].reg_user = "accepted";
    g_settings.snd_tx_level = 67;
    {
        ExclusiveLock lock(db_path_);
        SaveAccountSlots();
        SaveSystemSettings();
    }
    EXPECT_EQ(QueryText(db_path_, "select group_concat(reg_user) from account"), "first,second");
    EXPECT_EQ(QueryText(db_path_, "select snd_tx_level from system"), "55");
}

TEST(ParseNumberTest, ReadsLikeAtoi) {
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"abc", 0}, {" \t42", 42}, {"+7", 7}, {"-12x", -12}, {"3.9", 3}, {"- 5", 0},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseNumber(text), expected) << text;
}

}  // namespace
