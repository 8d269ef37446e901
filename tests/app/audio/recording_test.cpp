// Recording from the call box's button on the running phone, with the null sound device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "app/phone_tables.h"
#include "app/store/system_settings.h"
#include "tests/app/audio/audio_phone_fixture.h"
#include "uikit/button.h"
#include "uikit/messages.h"

namespace {

using namespace app;

namespace fs = std::filesystem;
using RecordingTest = AudioPhoneTest;

std::vector<fs::path> FilesIn(const std::string& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

uint16_t Le16(const std::string& bytes, size_t at) {
    uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WaitForSize(const fs::path& path, uintmax_t bytes) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::error_code error;
    while (fs::file_size(path, error) < bytes || error) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct Images {
    std::string normal, hot, pushed;
    bool operator==(const Images&) const = default;
};

Images RecordButtonImages(uikit::CControlUI* control) {
    auto* button = static_cast<uikit::CButtonUI*>(control);
    return {button->GetNormalImage(), button->GetHotImage(), button->GetPushedImage()};
}

TEST_F(RecordingTest, TheButtonWritesAWaveFileOfTheBridgeUntilPressedAgain) {
    g_settings.rcd_path = folder_.path();
    Click("call_rcd");
    ASSERT_TRUE(g_recording);
    EXPECT_TRUE(Shown("rcd_stat"));
    EXPECT_EQ(RecordButtonImages(Control("call_rcd")),
              (Images{"rec_stop_en.png", "rec_start_en.png", "rec_stop_en.png"}));
    const auto files = FilesIn(folder_.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                                 std::regex(R"(rcd_\d{4}_\d\d_\d\d_\d{6}\.wav)")))
        << files[0];
    // A tenth of a second of the microphone's silence.
    ASSERT_TRUE(WaitForSize(files[0], 44 + 3200));

    Click("call_rcd");
    EXPECT_FALSE(g_recording);
    EXPECT_FALSE(Shown("rcd_stat"));
    EXPECT_EQ(RecordButtonImages(Control("call_rcd")),
              (Images{"rec_start_en.png", "rec_stop_en.png", "rec_start_en.png"}));
    const std::string wav = ReadFile(files[0]);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le16(wav, 20), 1);       // linear PCM
    EXPECT_EQ(Le16(wav, 22), 1);       // mono
    EXPECT_EQ(Le32(wav, 24), 16000u);  // the bridge's clock
    EXPECT_EQ(Le16(wav, 34), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(Le32(wav, 40), wav.size() - 44);
    EXPECT_EQ(Le32(wav, 40) % 640, 0u);  // whole frames
    EXPECT_EQ(FilesIn(folder_.path()).size(), 1u);
}

TEST_F(RecordingTest, ARecordingNeverOverwritesAnEarlierOneOfTheSameSecond) {
    g_settings.rcd_path = folder_.path();
    // Files for this second and the next stand in for recordings started a moment ago.
    const std::time_t now = std::time(nullptr);
    for (std::time_t second : {now, now + 1}) {
        std::tm start{};
        localtime_r(&second, &start);
        char name[64];
        std::strftime(name, sizeof(name), "rcd_%Y_%m_%d_%H%M%S.wav", &start);
        std::ofstream(folder_.File(name)) << "earlier";
    }
    Click("call_rcd");
    ASSERT_TRUE(g_recording);
    Click("call_rcd");
    const auto files = FilesIn(folder_.path());
    ASSERT_EQ(files.size(), 3u);
    int earlier = 0;
    for (const fs::path& file : files) earlier += ReadFile(file) == "earlier";
    EXPECT_EQ(earlier, 2);
}

TEST_F(RecordingTest, AFolderThatCannotTakeTheFileShowsTheErrorAndRecordsNothing) {
    std::ofstream(folder_.File("plain_file")) << "x";
    const std::string folders[] = {
        folder_.File("missing"),
        folder_.File("plain_file"),
        "/" + std::string(kRecordPathMaxBytes - 1, 'd'),  // longer than the file name leaves room for
    };
    for (const std::string& folder : folders) {
        backend_->ClearLog();
        g_settings.rcd_path = folder;
        Click("call_rcd");
        EXPECT_FALSE(g_recording) << folder;
        EXPECT_FALSE(Shown("rcd_stat"));
        ASSERT_EQ(backend_->MessageBoxes().size(), 1u);
        EXPECT_EQ(backend_->MessageBoxes()[0].text,
                  "Create record folder failed,please check the folder path..");
        EXPECT_EQ(backend_->MessageBoxes()[0].caption, "");
        EXPECT_EQ(backend_->MessageBoxes()[0].type, uikit::MB_OK | uikit::MB_ICONERROR);
        EXPECT_EQ(RecordButtonImages(Control("call_rcd")),
                  (Images{"rec_start_en.png", "rec_stop_en.png", "rec_start_en.png"}));
    }
    EXPECT_FALSE(fs::exists(folder_.File("missing")));
    EXPECT_EQ(FilesIn(folder_.path()).size(), 1u);
}

TEST_F(RecordingTest, TheButtonImagesFollowTheLanguageInMemoryAtTheNextToggle) {
    g_settings.rcd_path = folder_.path();
    g_settings.lang = 0;
    Click("call_rcd");
    EXPECT_EQ(RecordButtonImages(Control("call_rcd")), (Images{"rec_stop.png", "rec_start.png", "rec_stop.png"}));
    g_settings.lang = 1;
    Click("call_rcd");
    EXPECT_EQ(RecordButtonImages(Control("call_rcd")),
              (Images{"rec_start_en.png", "rec_stop_en.png", "rec_start_en.png"}));
}

}  // namespace
