#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "sua/log.h"

namespace {

struct LineCase {
    const char* sender;
    const char* text;
    const char* expected;
};

TEST(LogLine, SenderIsRightAlignedIn14ColumnsAndCut) {
    const LineCase cases[] = {
        {"korvan crypto", "open file err\n", "09:05:07.042  korvan crypto open file err"},
        {"main_dlg", "x", "09:05:07.042       main_dlg x"},
        {"sip_dial_process", "y", "09:05:07.042 sip_dial_proce y"},
        {"", "z", "09:05:07.042                z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sua::format_log_line(9, 5, 7, 42, c.sender, c.text), c.expected) << c.sender;
    }
}

TEST(LogFile, LevelsDecideWhatReachesTheFile) {
    const std::string path = testing::TempDir() + "log_levels.txt";
    sua::LogSettings settings;
    settings.level = 3;
    settings.console_level = 0;
    settings.filename = path;
    ASSERT_TRUE(sua::configure_log(settings));
    sua::log_write(3, "korvan crypto", "kept %d", 3);
    sua::log_write(4, "korvan crypto", "dropped %d", 4);
    sua::reset_log();

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("korvan crypto kept 3"), std::string::npos);
    std::remove(path.c_str());
}

TEST(LogFile, ReconfiguringTruncatesTheFile) {
    const std::string path = testing::TempDir() + "log_truncate.txt";
    sua::LogSettings settings;
    settings.console_level = 0;
    settings.filename = path;
    ASSERT_TRUE(sua::configure_log(settings));
    sua::log_write(1, "a", "first");
    ASSERT_TRUE(sua::configure_log(settings));
    sua::log_write(1, "a", "second");
    sua::reset_log();

    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("first"), std::string::npos);
    EXPECT_NE(all.find("second"), std::string::npos);
    std::remove(path.c_str());
}

// At higher levels the log holds every SIP message, credentials included: it is the user's
// alone, whether new or left readable by an older version.
TEST(LogFile, FileIsReadableByTheUserAlone) {
    const std::string path = testing::TempDir() + "log_mode.txt";
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed);
        std::remove(path.c_str());
        if (existed) {
            std::ofstream(path) << "old";
            chmod(path.c_str(), 0644);
        }
        sua::LogSettings settings;
        settings.filename = path;
        ASSERT_TRUE(sua::configure_log(settings));
        sua::reset_log();
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    std::remove(path.c_str());
}

// What a desktop may leave at the log's name. Nothing is written through it, and the engine
// never waits on it: a FIFO without a reader would hold the open, one whose reader stops
// reading would hold a later line.
TEST(LogFile, RefusesWhatIsNotARegularFile) {
    const std::string dir = testing::TempDir() + "log_refused/";
    const std::string users_file = dir + "notes.txt";
    const std::string log = dir + "log.dat";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;
    };
    int reader = -1;
    const Case cases[] = {
        {"symbolic link to a user's file", [&] { symlink(users_file.c_str(), log.c_str()); },
         "a symbolic link"},
        {"FIFO without a reader", [&] { mkfifo(log.c_str(), 0600); }, nullptr},
        {"FIFO with a reader",
         [&] {
             mkfifo(log.c_str(), 0600);
             reader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
         },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(users_file) << "the user's own words";
        chmod(users_file.c_str(), 0644);
        c.make();

        sua::LogSettings settings;
        settings.filename = log;
        std::string why;
        EXPECT_FALSE(sua::configure_log(settings, &why));
        if (c.why) EXPECT_EQ(why, c.why);
        EXPECT_FALSE(why.empty());
        sua::log_write(1, "test", "a line for the file");
        sua::reset_log();

        std::ifstream in(users_file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own words");
        struct stat info {};
        ASSERT_EQ(stat(users_file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644u);
        if (reader >= 0) close(reader);
        reader = -1;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
