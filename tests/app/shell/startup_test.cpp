#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/accounts/account_slots.h"
#include "app/store/carried_files.h"
#include "app/store/database.h"
#include "app/shell/sip_engine_start.h"
#include "app/screen.h"
#include "app/store/system_settings.h"
#include "platform/folders.h"
#include "resources/carried_files.h"
#include "sua/log.h"
#include "sua/sua.h"
#include "tests/app/phone_fixture.h"
#include "uikit/kit.h"

namespace {

using namespace app;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string AsString(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

unsigned Mode(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

using StartupTest = PhoneTest;

TEST_F(StartupTest, FirstStartWritesTheCarriedFilesAndShowsTheEnglishWindow) {
    // The template's port 8200 may be taken by a parallel run: agree to any later one.
    question_answer_ = uikit::IDYES;
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(ReadFile(AppFile(kRingFileName)), AsString(resources::ring_tone()));
    EXPECT_EQ(ReadFile(AppFile(kSkinFileName)), AsString(resources::skin_package()));
    EXPECT_EQ(Mode(AppDir()), 0700u);
    EXPECT_EQ(Mode(AppFile(kDatabaseFileName)), 0600u);
    EXPECT_TRUE(std::filesystem::exists(AppFile(kLogFileName)));
    EXPECT_EQ(ReadLanguage(), 1);
    EXPECT_EQ(SkinText("uistr_quit_alert"), "Quit？");
    EXPECT_TRUE(window_->IsWindowVisible());
    const uikit::UiRect rect = window_->GetWindowRect();
    EXPECT_EQ(rect.Width(), 335);
    EXPECT_EQ(rect.Height(), 478);
    EXPECT_NE(rect.left, 0);  // centred
}

TEST_F(StartupTest, SecondStartKeepsRingAndDatabaseAndRewritesTheSkin) {
    const std::string db = PrepareDatabaseOnFreePorts();
    RunSql(db, "update system set lang = 0");
    std::ofstream(AppFile(kRingFileName)) << "my own ring";
    std::ofstream(AppFile(kSkinFileName)) << "stale skin";
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(ReadFile(AppFile(kRingFileName)), "my own ring");
    EXPECT_EQ(ReadFile(AppFile(kSkinFileName)), AsString(resources::skin_package()));
    EXPECT_EQ(ReadLanguage(), 0);
    EXPECT_EQ(sua::transport_port(), static_cast<unsigned>(sip_port_));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(StartupTest, UnwritableFolderGivesOneBoxPerFileThenMissingSkin) {
    // A file where the folder should be: nothing can be written, whoever runs the test.
    std::filesystem::create_directories(std::filesystem::path(AppDir()).parent_path());
    std::ofstream(AppDir()) << "not a folder";
    EXPECT_EQ(Start(), nullptr);
    const std::vector<std::string> expected = {
        "Please run as Administrator..", "Please run as Administrator..",
        "Please run as Administrator..", "Missing skin data.."};
    EXPECT_EQ(BoxTexts(), expected);
    for (const auto& box : backend_->MessageBoxes()) {
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.type, uikit::MB_ICONERROR);
    }
    EXPECT_EQ(g_mainWindow, nullptr);
}

TEST_F(StartupTest, DamagedSkinPackageGivesMissingSkinData) {
    PrepareDatabaseOnFreePorts();
    PrepareDataFolder();
    std::string skin = AsString(resources::skin_package());
    skin.resize(skin.size() / 2);
    std::ofstream(AppFile(kSkinFileName), std::ios::binary) << skin;
    uikit::CPaintManagerUI::SetResourceZip(kSkinFileName);
    EXPECT_EQ(CreateMainWindow(), nullptr);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "Missing skin data..");
    EXPECT_EQ(backend_->MessageBoxes().back().caption, "ERROR");
}

TEST_F(StartupTest, FileThatIsNotADatabaseStartsChineseOnDefaultsAndStoresNothing) {
    platform::FindAppDataDir();
    const std::string garbage(3000, 'x');
    std::ofstream(AppFile(kDatabaseFileName)) << garbage;
    question_answer_ = uikit::IDYES;  // port 8200 may be taken; agree to the next
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(ReadLanguage(), 0);
    EXPECT_EQ(SkinText("uistr_quit_alert").empty(), false);
    EXPECT_EQ(g_settings.local_sip_port, 8200);
    backend_->AdvanceClock(1000);
    EXPECT_TRUE(NoAccountConfigured());
    window_->QuitApp();
    EXPECT_EQ(ReadFile(AppFile(kDatabaseFileName)), garbage);
}

// Lines of the log, for as long as it lives.
class LogLines {
public:
    LogLines() {
        sua::set_log_sink([this](int, const std::string& line) { lines_.push_back(line); });
    }
    ~LogLines() { sua::set_log_sink(nullptr); }
    bool Has(const std::string& words) const {
        for (const std::string& line : lines_)
            if (line.find(words) != std::string::npos) return true;
        return false;
    }
    size_t Count(const std::string& words) const {
        size_t count = 0;
        for (const std::string& line : lines_) count += line.find(words) != std::string::npos;
        return count;
    }

private:
    std::vector<std::string> lines_;
};

namespace fs = std::filesystem;

// What a desktop may leave at the database's name. Nothing is written through it, nothing
// replaces it, the start never waits on it, and the log says what stood there.
struct DatabaseNameCase {
    const char* name;
    // Turns the database at `db` into what the case puts there; `elsewhere` is a free name
    // in another folder.
    std::function<void(const std::string& db, const std::string& elsewhere)> make;
    bool boxed;          // "Please run as Administrator.." for the database
    bool connected;      // the phone works on the database
    const char* logged;  // words of the log's line about it, if any
};

void PrintTo(const DatabaseNameCase& c, std::ostream* out) { *out << c.name; }

class DatabaseNameTest : public PhoneTest, public testing::WithParamInterface<DatabaseNameCase> {};

TEST_P(DatabaseNameTest, IsOpenedOnlyAsARegularFile) {
    const DatabaseNameCase& c = GetParam();
    const std::string db = PrepareDatabaseOnFreePorts();
    TempDir other;
    c.make(db, other.File("target.dat"));
    const fs::file_type before = fs::symlink_status(db).type();
    LogLines log;
    question_answer_ = uikit::IDYES;  // without the database, port 8200 may be taken: agree to the next
    ASSERT_NE(Start(), nullptr);
    backend_->AdvanceClock(1000);

    std::vector<std::string> boxes = BoxTexts();
    std::erase_if(boxes, [](const std::string& text) { return text != "Please run as Administrator.."; });
    EXPECT_EQ(boxes.size(), c.boxed ? 1u : 0u);
    EXPECT_EQ(g_db != nullptr, c.connected);
    if (c.logged) EXPECT_TRUE(log.Has(c.logged)) << c.logged;
    window_->QuitApp();
    EXPECT_EQ(fs::symlink_status(db).type(), before) << "the name holds what it held";
}

const DatabaseNameCase kDatabaseNameCases[] = {
    {"DanglingLink",
     [](const std::string& db, const std::string& elsewhere) {
         fs::remove(db);
         fs::create_symlink(elsewhere, db);
     },
     true, false, "a symbolic link to a missing file"},
    {"Fifo",
     [](const std::string& db, const std::string&) {
         fs::remove(db);
         mkfifo(db.c_str(), 0600);
     },
     true, false, "not a regular file"},
    {"LinkToATextFile",
     [](const std::string& db, const std::string& elsewhere) {
         fs::remove(db);
         std::ofstream(elsewhere) << std::string(3000, 'x');
         fs::create_symlink(elsewhere, db);
     },
     false, false, "file is not a database"},
    {"LinkToADatabase",
     [](const std::string& db, const std::string& elsewhere) {
         fs::rename(db, elsewhere);
         fs::create_symlink(elsewhere, db);
     },
     false, true, nullptr},
};

INSTANTIATE_TEST_SUITE_P(WhatStandsThere, DatabaseNameTest, testing::ValuesIn(kDatabaseNameCases),
                         [](const testing::TestParamInfo<DatabaseNameCase>& info) { return info.param.name; });

TEST_F(StartupTest, SkinPackageThatIsAFifoGivesMissingSkinData) {
    PrepareDatabaseOnFreePorts();
    PrepareDataFolder();
    fs::remove(AppFile(kSkinFileName));
    ASSERT_EQ(mkfifo(AppFile(kSkinFileName).c_str(), 0600), 0);
    uikit::CPaintManagerUI::SetResourceZip(kSkinFileName);
    EXPECT_EQ(CreateMainWindow(), nullptr);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "Missing skin data..");
}

// Writes past this size fail as they would on a full disk (EFBIG rather than ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    sighandler_t old_handler_ = SIG_DFL;
};

TEST_F(StartupTest, FirstStartOnAFullDiskIsMadeGoodAtTheNextStart) {
    LogLines log;
    {
        const FileSizeLimit full(0);
        EXPECT_EQ(Start(), nullptr);
    }
    const std::vector<std::string> expected = {
        "Please run as Administrator..", "Please run as Administrator..",
        "Please run as Administrator..", "Missing skin data.."};
    EXPECT_EQ(BoxTexts(), expected);
    EXPECT_EQ(log.Count(std::strerror(EFBIG)), 3u) << "each box's cause is in the log";

    backend_->ClearLog();
    question_answer_ = uikit::IDYES;  // port 8200 may be taken; agree to the next
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(ReadLanguage(), 1);
    EXPECT_EQ(QueryText(AppFile(kDatabaseFileName), "select count(*) from sqlite_master where type='table'"), "4");
    EXPECT_TRUE(log.Has("holds none of the phone's tables"));
}

// Only a file that holds nothing is replaced: a database with rows of its own stays, even
// when the phone's tables are not among them.
TEST_F(StartupTest, ADatabaseWithTablesOfItsOwnIsKept) {
    platform::FindAppDataDir();
    const std::string db = AppFile(kDatabaseFileName);
    RunSql(db, "create table notes(text); insert into notes values('kept')");
    question_answer_ = uikit::IDYES;
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(QueryText(db, "select text from notes"), "kept");
}

void InsertAccount(const std::string& db, const std::string& user) {
    RunSql(db, "insert into account(reg_srv, reg_user, is_enable, is_default) values('127.0.0.1:9', '" +
                   user + "', '0', '0')");
}

TEST_F(StartupTest, QuitWithNoChangesNothing) {
    const std::string db = PrepareDatabaseOnFreePorts();
    ASSERT_NE(Start(), nullptr);
    backend_->AdvanceClock(1000);
    g_settings.lang = 0;
    window_->QuitApp();
    EXPECT_EQ(backend_->MessageBoxes().back().owner, window_);
    EXPECT_EQ(backend_->MessageBoxes().back().type, uikit::MB_YESNO | uikit::MB_ICONQUESTION);
    EXPECT_EQ(QueryText(db, "select lang from system"), "1");
    EXPECT_EQ(sua::transport_port(), static_cast<unsigned>(sip_port_));
    EXPECT_NE(g_mainWindow, nullptr);
}

TEST_F(StartupTest, QuitWithYesAfterTheTickRewritesBothTables) {
    const std::string db = PrepareDatabaseOnFreePorts();
    InsertAccount(db, "first");
    ASSERT_NE(Start(), nullptr);
    backend_->AdvanceClock(1000);
    EXPECT_EQ(backend_->TimerPeriod(window_, TIMER_STARTUP), std::nullopt);
    ASSERT_EQ(g_accounts[0].reg_user, "first");
    g_accounts[0].reg_user = "renamed";
    g_settings.snd_tx_level = 77;
    question_answer_ = uikit::IDYES;
    window_->QuitApp();
    EXPECT_EQ(QueryText(db, "select reg_user from account"), "renamed");
    EXPECT_EQ(QueryText(db, "select snd_tx_level from system"), "77");
    EXPECT_EQ(sua::transport_port(), 0u);  // the engine is down
}

TEST_F(StartupTest, QuitWithinTheFirstSecondKeepsTheStoredAccounts) {
    const std::string db = PrepareDatabaseOnFreePorts();
    InsertAccount(db, "kept");
    ASSERT_NE(Start(), nullptr);
    backend_->AdvanceClock(500);
    question_answer_ = uikit::IDYES;
    window_->QuitApp();
    EXPECT_EQ(QueryText(db, "select reg_user from account"), "kept");
    EXPECT_EQ(QueryText(db, "select count(*) from system"), "1");
}

// The end of the desktop session or a kill: the quit's work, without the question.
TEST_F(StartupTest, EndSignalSavesAndShutsDownWithoutAsking) {
    const std::string db = PrepareDatabaseOnFreePorts();
    InsertAccount(db, "first");
    ASSERT_NE(Start(), nullptr);
    backend_->AdvanceClock(1000);
    g_accounts[0].reg_user = "renamed";
    g_settings.snd_tx_level = 77;
    ASSERT_TRUE(backend_->DeliverEndSignal());
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(QueryText(db, "select reg_user from account"), "renamed");
    EXPECT_EQ(QueryText(db, "select snd_tx_level from system"), "77");
    EXPECT_EQ(sua::transport_port(), 0u);
    EXPECT_FALSE(backend_->DeliverEndSignal()) << "a second signal ends the process by default";
}

TEST_F(StartupTest, WindowDestroyedAnotherWaySavesAndEndsTheLoop) {
    const std::string db = PrepareDatabaseOnFreePorts();
    ASSERT_NE(Start(), nullptr);
    backend_->AdvanceClock(1000);
    g_settings.snd_rx_level = 12;
    window_->SendMessage(uikit::WM_CLOSE);
    EXPECT_EQ(g_mainWindow, nullptr);
    EXPECT_TRUE(BoxTexts().empty());  // nothing asked on that path
    EXPECT_EQ(QueryText(db, "select snd_rx_level from system"), "12");
}

}  // namespace
