// Quitting while the sound server answers nobody: the phone saves its rows and ends, and the
// server is still frozen when it has. The phone runs in a process of its own (this program,
// running only the disabled test below), so that its end can be watched.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/calling/ring_player.h"
#include "app/phone_tables.h"
#include "tests/app/phone_fixture.h"
#include "tests/sound/sound_server.h"

extern char** environ;

namespace {

using namespace app;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Handed by the test to the phone's process: the folder they meet in, when the server is
// frozen, and how the phone is told to quit.
constexpr char kMeetingFolder[] = "FROZEN_QUIT_FOLDER";
constexpr char kFrozenWhile[] = "FROZEN_QUIT_WHILE";  // "playing" or "opening"
constexpr char kQuitBy[] = "FROZEN_QUIT_BY";          // "quit" or "signal"
constexpr char kReadyFile[] = "ready";                 // holds the phone's database path
constexpr char kGoFile[] = "go";

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// The phone's side: started, its rows changed, the device opening or playing, then told to quit.
class FrozenServerPhone : public PhoneTest {};

TEST_F(FrozenServerPhone, DISABLED_QuitsWhenTold) {
    const char* folder = std::getenv(kMeetingFolder);
    const char* frozen_while = std::getenv(kFrozenWhile);
    const char* quit_by = std::getenv(kQuitBy);
    ASSERT_TRUE(folder && frozen_while && quit_by);
    const bool playing = std::string(frozen_while) == "playing";
    const std::string db = PrepareDatabaseOnFreePorts();
    RunSql(db, "insert into account(reg_srv, reg_user, is_enable, is_default) values('127.0.0.1:9', 'first', '0', '0')");
    ASSERT_NE(Start(), nullptr);
    backend_->AdvanceClock(1000);  // the start-up tick loads the accounts
    ASSERT_EQ(g_accounts[0].reg_user, "first");
    g_accounts[0].reg_user = "renamed";
    g_settings.snd_tx_level = 77;
    if (playing) {
        PlayRing(true);
        ASSERT_TRUE(PumpUntil([] { return sound_test::StreamsOf(getpid()).playback > 0; }, 15s));
    }
    std::ofstream(fs::path(folder) / kReadyFile) << db;
    ASSERT_TRUE(PumpUntil([&] { return Exists(fs::path(folder) / kGoFile); }, 60s));
    if (!playing) {
        PlayRing(true);  // the device opens inside the frozen server
        PumpUntil([] { return false; }, 300ms);
    }
    if (std::string(quit_by) == "signal") {
        ASSERT_TRUE(backend_->DeliverEndSignal());
    } else {
        question_answer_ = uikit::IDYES;
        window_->QuitApp();
    }
    // As the program does once its message loop has ended.
    std::exit(HasFailure() ? 1 : 0);
}

class PhoneProcess {
public:
    PhoneProcess() {
        std::string program = "/proc/self/exe";
        std::string filter = "--gtest_filter=FrozenServerPhone.DISABLED_QuitsWhenTold";
        std::string disabled = "--gtest_also_run_disabled_tests";
        char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~PhoneProcess() {
        if (pid_ <= 0 || ended_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    PhoneProcess(const PhoneProcess&) = delete;
    PhoneProcess& operator=(const PhoneProcess&) = delete;

    explicit operator bool() const { return pid_ > 0; }
    // Whether the process ended within `limit`; its exit status then.
    bool EndsWithin(std::chrono::seconds limit, int* status) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!ended_ && std::chrono::steady_clock::now() < until) {
            ended_ = waitpid(pid_, status, WNOHANG) == pid_;
            if (!ended_) std::this_thread::sleep_for(50ms);
        }
        return ended_;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

TEST(FrozenServerQuitTest, ThePhoneSavesItsRowsAndEndsWhileTheServerStaysFrozen) {
    struct Case {
        const char* frozen_while;  // the window closed the open stream, or the keeper waited to open one
        const char* quit_by;       // the Quit command, or the end of the session
    };
    const Case cases[] = {{"playing", "quit"}, {"playing", "signal"}, {"opening", "quit"}, {"opening", "signal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.frozen_while) + ", " + c.quit_by);
        TempDir folder;
        setenv(kMeetingFolder, folder.path().c_str(), 1);
        setenv(kFrozenWhile, c.frozen_while, 1);
        setenv(kQuitBy, c.quit_by, 1);
        PhoneProcess phone;
        ASSERT_TRUE(phone);
        int status = 0;
        const fs::path ready = fs::path(folder.path()) / kReadyFile;
        for (int i = 0; i < 600 && !Exists(ready) && !phone.EndsWithin(0s, &status); ++i)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(Exists(ready)) << "the phone did not start";
        std::string db;
        std::getline(std::ifstream(ready), db);

        sound_test::FrozenServer frozen;
        ASSERT_TRUE(frozen);
        std::ofstream(fs::path(folder.path()) / kGoFile).flush();
        // A phone that waits on the server would wait for ever: the server thaws after a while.
        const bool ended_while_frozen = phone.EndsWithin(20s, &status);
        frozen.Thaw();
        EXPECT_TRUE(ended_while_frozen) << "the phone waited for the sound server";
        EXPECT_TRUE(ended_while_frozen || phone.EndsWithin(30s, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(QueryText(db, "select reg_user from account"), "renamed");
        EXPECT_EQ(QueryText(db, "select snd_tx_level from system"), "77");
        // The phone's own folder (its data home above its application-data folder).
        fs::remove_all(fs::path(db).parent_path().parent_path());
    }
}

}  // namespace
