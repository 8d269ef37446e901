// Reads on a thread of their own: rows come to the GUI thread in order, writers are never held
// up by a read, and a read that is ended or replaced delivers nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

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
constexpr int kCalls = 300;

std::string NumberOf(const ResultRow& row) { return row.Text("number"); }

class BackgroundReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        db_path_ = dir_.File("phone.dat");
        WriteTemplateDatabase(db_path_);
        std::string sql = "begin;";
        for (int i = 0; i < kCalls; ++i) sql += "insert into history(number) values('" + std::to_string(i) + "');";
        RunSql(db_path_, sql + "commit;");
        // A writer that met a lock would give up at once.
        ASSERT_TRUE(OpenDatabase(db_path_, 100ms));
    }
    void TearDown() override {
        CancelBackgroundReads();
        uikit::RunPostedWork();
        CloseDatabase();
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
        read.Start(
            {kEndlessRead}, [reading](const ResultRow&) { *reading = true; },
            [delivered] { return *delivered = true; });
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

TEST_F(BackgroundReadTest, AReadWithoutADatabaseDeliversNoRows) {
    CloseDatabase();
    BackgroundRead read;
    Texts shown{"stale"};
    StartGathering(read, {"select number from history"}, shown);
    ASSERT_TRUE(WaitForReads());
    EXPECT_TRUE(shown.empty());
}

}  // namespace
