// Reads on a thread of their own: rows come to the GUI thread in order, writers are never held
// up by a read, and a read that is ended or replaced delivers nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "app/store/background_read.h"
#include "app/store/database.h"
#include "tests/app/posted_work.h"
#include "tests/app/test_database.h"
#include "uikit/kit.h"

namespace {

using namespace app;
using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// Every call number times itself, twice: millions of rows, handed on one at a time.
constexpr const char* kEndlessRead = "select a.number from history a, history b, history c";
// Billions of rows: a read or a setup that never ends unless it is stopped.
constexpr const char* kNeverEndingRead = "select a.number from history a, history b, history c, history d";
constexpr int kCalls = 300;

std::string NumberOf(const ResultRow& row) { return row.Text("number"); }

class BackgroundReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_path_ = dir_.File("phone.dat");
        WriteTemplateDatabase(db_path_);
        RefillCalls();
        // A writer that met a lock would give up at once.
        ASSERT_TRUE(OpenDatabase(db_path_, 100ms));
    }
    void TearDown() override {
        CancelBackgroundReads();
        uikit::RunPostedWork();
        CloseDatabase();
    }

    // The calls 0 to kCalls - 1, whatever the table held.
    void RefillCalls() {
        std::string sql = "begin; delete from history;";
        for (int i = 0; i < kCalls; ++i) sql += "insert into history(number) values('" + std::to_string(i) + "');";
        RunSql(db_path_, sql + "commit;");
    }

    // Runs posted work until no read is pending; false when one still is after a minute.
    static bool WaitForReads() { return RunPostedWorkUntil([] { return !BackgroundReadsPending(); }, 60s); }

    // Starts a list read whose slices are gathered into `shown`.
    static void StartGathering(BackgroundRead& read, const CopyQuery& sql, Texts& shown) {
        StartListRead<std::string>(read, sql, NumberOf, [&shown](ListSlice<std::string> slice) {
            if (slice.first) shown.clear();
            shown.insert(shown.end(), slice.rows.begin(), slice.rows.end());
        });
    }

    // Starts the endless read and returns once it hands on rows.
    void StartEndlessRead(BackgroundRead& read, bool* delivered) {
        auto reading = std::make_shared<std::atomic<bool>>(false);
        read.Start({kEndlessRead}, [reading, delivered] {
            return ReadPass{[reading](const ResultRow&) { *reading = true; }, [delivered] { return *delivered = true; }};
        });
        while (!*reading) std::this_thread::sleep_for(1ms);
    }

    TempDir dir_;
    std::string db_path_;
};

TEST_F(BackgroundReadTest, RowsReachTheGuiThreadInOrderOnceTheReadEnds) {
    BackgroundRead read;
    Texts shown;
    bool shown_on_gui_thread = false;
    const std::thread::id gui_thread = std::this_thread::get_id();
    StartListRead<std::string>(read, {"select number from history where id <= 3 order by id desc"}, NumberOf,
                               [&](ListSlice<std::string> slice) {
                                   shown = std::move(slice.rows);
                                   shown_on_gui_thread = std::this_thread::get_id() == gui_thread;
                               });
    EXPECT_TRUE(read.Pending());
    ASSERT_TRUE(WaitForReads());
    EXPECT_EQ(shown, (Texts{"2", "1", "0"}));
    EXPECT_TRUE(shown_on_gui_thread);
    EXPECT_FALSE(read.Pending());
}

// A long list is handed on a slice a turn, so the window answers between the slices.
TEST_F(BackgroundReadTest, ALongListComesASliceAPumpWithItsTotalFirst) {
    BackgroundRead read;
    std::vector<ListSlice<std::string>> slices;
    StartListRead<std::string>(read, {kEndlessRead + std::string(" limit 5000")}, NumberOf,
                               [&](ListSlice<std::string> slice) { slices.push_back(std::move(slice)); });
    ASSERT_TRUE(RunPostedWorkUntil([&] { return !slices.empty(); }, 60s));
    for (size_t pumps = 1; pumps <= 2; ++pumps) {
        EXPECT_EQ(slices.size(), pumps);
        EXPECT_TRUE(read.Pending());
        uikit::RunPostedWork();
    }
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_FALSE(read.Pending());
    for (size_t i = 0; i < slices.size(); ++i) {
        EXPECT_EQ(slices[i].first, i == 0);
        EXPECT_EQ(slices[i].total, 5000u);
        EXPECT_EQ(slices[i].rows.size(), i < 2 ? kListRowsPerTurn : 5000 - 2 * kListRowsPerTurn);
    }
}

TEST_F(BackgroundReadTest, WritesGoThroughWhileAReadRunsAndAnEndedReadDeliversNothing) {
    BackgroundRead read;
    bool delivered = false;
    StartEndlessRead(read, &delivered);
    EXPECT_TRUE(ExecStatement("insert into history(number) values('new')"));
    EXPECT_TRUE(ExecStatement("delete from history where number = '0'"));

    CancelBackgroundReads();
    EXPECT_FALSE(BackgroundReadsPending());
    uikit::RunPostedWork();
    EXPECT_FALSE(delivered);
}

TEST_F(BackgroundReadTest, ANewReadEndsTheOneBefore) {
    BackgroundRead read;
    bool first_delivered = false;
    StartEndlessRead(read, &first_delivered);
    Texts shown;
    StartGathering(read, {"select count(*) as number from history"}, shown);
    ASSERT_TRUE(WaitForReads());
    EXPECT_FALSE(first_delivered);
    EXPECT_EQ(shown, Texts{std::to_string(kCalls)});
}

TEST_F(BackgroundReadTest, ASetupShapesTheCopyAloneAndOneThatFailsIsUndone) {
    const struct {
        const char* setup;
        const char* query;
        std::string found;
    } cases[] = {
        {"create index copy_only on history(number)", "select count(*) as number from sqlite_master where name = 'copy_only'",
         "1"},
        // The temporary table would hide the calls, had the failed insert not undone it.
        {"create temp table history(number); insert into nowhere values(1)", "select count(*) as number from history",
         std::to_string(kCalls)},
    };
    for (const auto& c : cases) {
        BackgroundRead read;
        Texts shown;
        StartGathering(read, {c.query, c.setup}, shown);
        ASSERT_TRUE(WaitForReads());
        EXPECT_EQ(shown, Texts{c.found}) << c.setup;
    }
    EXPECT_EQ(QueryText(db_path_, "select count(*) from sqlite_master where name = 'copy_only'"), "0");
}

// The user deletes, clears or a call's row is written after the copy was taken and before the
// rows land: what is shown is what the file holds, never the rows as they were.
TEST_F(BackgroundReadTest, AChangeMadeAfterTheCopyIsNeverUndoneByTheRowsThatLand) {
    const struct {
        const char* change;
        const char* more_change;
    } cases[] = {
        {"delete from history where number = '5'", ""},
        {"delete from history", ""},
        {"delete from history where number = '7'", "insert into history(number) values('new')"},
    };
    for (const auto& c : cases) {
        BackgroundRead read;
        std::vector<ListSlice<std::string>> slices;
        StartListRead<std::string>(read, {"select number from history order by id"}, NumberOf,
                                   [&](ListSlice<std::string> slice) { slices.push_back(std::move(slice)); });
        while (read.Phase() != ReadPhase::kDelivery) std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(ExecStatement(c.change));
        if (*c.more_change) EXPECT_TRUE(ExecStatement(c.more_change));
        ASSERT_TRUE(WaitForReads());
        Texts shown;
        for (const auto& slice : slices) {
            if (slice.first) shown.clear();
            shown.insert(shown.end(), slice.rows.begin(), slice.rows.end());
        }
        EXPECT_EQ(std::to_string(shown.size()), QueryText(db_path_, "select count(*) from history")) << c.change;
        EXPECT_EQ(slices.back().total, shown.size()) << c.change;
        EXPECT_EQ(shown.empty() ? "" : shown.back(),
                  QueryText(db_path_, "select number from history order by id desc limit 1"))
            << c.change;
        RefillCalls();
    }
}

// Another program keeps the file locked (an open exclusive transaction) until it lets go.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        sqlite3_exec(db_, "begin exclusive", nullptr, nullptr, nullptr);
    }
    ~FileLock() { sqlite3_close(db_); }
    void LetGo() { sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// Ending a read in any phase frees the GUI thread and nothing of it lands; the reader reads on.
// The setup and the query never end by themselves, and the copy waits for a lock that goes only
// after the read was ended.
TEST_F(BackgroundReadTest, EndingAReadInAnyPhaseDeliversNothingOfIt) {
    const std::string long_list = kEndlessRead + std::string(" limit 5000");
    const struct {
        ReadPhase phase;
        std::string query;
        std::string setup;
    } cases[] = {
        {ReadPhase::kCopy, "select number from history", ""},
        {ReadPhase::kSetup, "select number from history", std::string("create table numbers as ") + kNeverEndingRead},
        {ReadPhase::kQuery, kNeverEndingRead, ""},
        {ReadPhase::kDelivery, long_list, ""},
    };
    for (const auto& c : cases) {
        FileLock lock(db_path_);
        if (c.phase != ReadPhase::kCopy) lock.LetGo();
        BackgroundRead read;
        size_t slices = 0;
        StartListRead<std::string>(read, {c.query, c.setup}, NumberOf, [&](ListSlice<std::string>) { ++slices; });
        while (read.Phase() != c.phase) std::this_thread::sleep_for(1ms);
        if (c.phase == ReadPhase::kDelivery) uikit::RunPostedWork();
        const size_t slices_before = slices;

        read.Cancel();
        EXPECT_FALSE(read.Pending());
        lock.LetGo();
        uikit::RunPostedWork();
        EXPECT_EQ(slices, slices_before) << static_cast<int>(c.phase);

        Texts shown;
        StartGathering(read, {"select count(*) as number from history"}, shown);
        ASSERT_TRUE(WaitForReads());
        EXPECT_EQ(shown, Texts{std::to_string(kCalls)}) << static_cast<int>(c.phase);
    }
}

// While another program holds the file locked, a read waits for the lock to go instead of
// failing and showing nothing.
TEST_F(BackgroundReadTest, AReadThatMeetsALockedFileWaitsForItAndLands) {
    FileLock lock(db_path_);
    BackgroundRead read;
    Texts shown{"stale"};
    StartGathering(read, {"select count(*) as number from history"}, shown);
    while (read.Phase() != ReadPhase::kCopy) std::this_thread::sleep_for(1ms);
    uikit::RunPostedWork();
    EXPECT_TRUE(read.Pending());
    lock.LetGo();
    ASSERT_TRUE(WaitForReads());
    EXPECT_EQ(shown, Texts{std::to_string(kCalls)});
}

TEST_F(BackgroundReadTest, AReadWithoutADatabaseDeliversNoRows) {
    CloseDatabase();
    BackgroundRead read;
    Texts shown{"stale"};
    StartGathering(read, {"select number from history"}, shown);
    ASSERT_TRUE(WaitForReads());
    EXPECT_TRUE(shown.empty());
}

}  // namespace
