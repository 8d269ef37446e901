#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/accounts/account_slots.h"
#include "app/store/carried_files.h"
#include "app/store/database.h"
#include "app/shell/sip_engine_start.h"
#include "app/screen.h"
#include "app/store/system_settings.h"
#include "platform/folders.h"
#include "resources/carried_files.h"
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
