#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "audio_probe.h"
#include "sua/media/riff_check.h"
#include "sua/media/wav_player.h"
#include "sua/media/wav_recorder.h"

namespace sua::media {
namespace {

namespace fs = std::filesystem;

class WavFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "media-wav-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const char* name) const { return (dir / name).string(); }

    void write_wav(const std::string& file, int rate, int channels, int format, const std::vector<int16_t>& samples) {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | format;
        SNDFILE* handle = sf_open(file.c_str(), SFM_WRITE, &info);
        ASSERT_NE(handle, nullptr);
        sf_writef_short(handle, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
        sf_close(handle);
    }

    std::vector<int16_t> read_wav(const std::string& file, SF_INFO* info) {
        *info = SF_INFO{};
        SNDFILE* handle = sf_open(file.c_str(), SFM_READ, info);
        if (!handle) return {};
        std::vector<int16_t> samples(static_cast<size_t>(info->frames * info->channels));
        sf_readf_short(handle, samples.data(), info->frames);
        sf_close(handle);
        return samples;
    }

    fs::path dir;
};

TEST_F(WavFiles, RecordingReadsBackWithAHeaderCorrectWhileOpenAndAfterClose) {
    std::unique_ptr<WavRecorder> recorder;
    ASSERT_EQ(WavRecorder::create(path("rec.wav"), 16000, 320, 0, &recorder), SUCCESS);
    auto tone = media_test::sine(1000, 16000, 16000);
    for (size_t at = 0; at < tone.size() / 2; at += 320) recorder->put_frame(&tone[at]);
    SF_INFO info;
    EXPECT_EQ(read_wav(path("rec.wav"), &info).size(), 8000u) << "header already counts what was written";
    for (size_t at = tone.size() / 2; at < tone.size(); at += 320) recorder->put_frame(&tone[at]);
    recorder.reset();
    auto samples = read_wav(path("rec.wav"), &info);
    EXPECT_EQ(info.samplerate, 16000);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(samples, tone);
}

TEST_F(WavFiles, RecorderStopsAtItsSizeLimitAndRefusesAMissingFolder) {
    std::unique_ptr<WavRecorder> recorder;
    ASSERT_EQ(WavRecorder::create(path("limited.wav"), 16000, 320, 640 * 3, &recorder), SUCCESS);
    std::vector<int16_t> frame(320, 5);
    for (int i = 0; i < 10; ++i) recorder->put_frame(frame.data());
    recorder.reset();
    SF_INFO info;
    EXPECT_EQ(read_wav(path("limited.wav"), &info).size(), 960u);
    EXPECT_EQ(WavRecorder::create(path("no-such-folder/x.wav"), 16000, 320, 0, &recorder), E_INVALID_ARG);
}

TEST_F(WavFiles, PlayerLoopsAFileOfAnyRateDownmixed) {
    std::vector<int16_t> stereo;
    for (int i = 0; i < 300; ++i) {
        stereo.push_back(static_cast<int16_t>(i * 10));
        stereo.push_back(static_cast<int16_t>(i * 10 + 2));
    }
    write_wav(path("ring.wav"), 11025, 2, SF_FORMAT_PCM_16, stereo);
    std::unique_ptr<WavPlayer> player;
    ASSERT_EQ(WavPlayer::open(path("ring.wav"), &player), SUCCESS);
    EXPECT_EQ(player->clock_rate(), 11025u);
    std::vector<int16_t> out(player->samples_per_frame() * 3);
    for (size_t at = 0; at < out.size(); at += player->samples_per_frame()) EXPECT_TRUE(player->get_frame(&out[at]));
    EXPECT_EQ(out[1], 11);
    EXPECT_EQ(out[299], 2991);
    EXPECT_EQ(out[300], 1) << "loops back to the start";
}

TEST_F(WavFiles, PlayerRefusesWhatIsNoCompletePcmWav) {
    auto tone = media_test::sine(440, 8000, 4000);
    write_wav(path("good.wav"), 8000, 1, SF_FORMAT_PCM_16, tone);
    auto whole = fs::file_size(path("good.wav"));
    fs::copy_file(path("good.wav"), path("cut.wav"));
    fs::resize_file(path("cut.wav"), whole - 1000);
    write_wav(path("float.wav"), 8000, 1, SF_FORMAT_FLOAT, tone);
    write_wav(path("empty.wav"), 8000, 1, SF_FORMAT_PCM_16, {});
    std::ofstream(path("text.wav")) << "this is not a sound file at all, only words";
    ASSERT_EQ(mkfifo(path("fifo.wav").c_str(), 0600), 0);  // nobody writes: reading it would wait for ever
    fs::create_directory(path("folder.wav"));
    std::unique_ptr<WavPlayer> player;
    EXPECT_EQ(WavPlayer::open(path("good.wav"), &player), SUCCESS);
    for (const char* name : {"cut.wav", "float.wav", "empty.wav", "text.wav", "missing.wav", "fifo.wav", "folder.wav"})
        EXPECT_EQ(WavPlayer::open(path(name), &player), E_INVALID_ARG) << name;
}

TEST(RiffCheck, WalksChunksWithinTheBytesGiven) {
    auto le32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    std::vector<uint8_t> riff{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    std::vector<uint8_t> fmt = cat({{'f', 'm', 't', ' '}, le32(16), {1, 0, 1, 0}, le32(8000), le32(16000), {2, 0, 16, 0}});
    std::vector<uint8_t> odd_chunk = cat({{'L', 'I', 'S', 'T'}, le32(3), {1, 2, 3, 0}});
    auto data = [&](uint32_t size) { return cat({{'d', 'a', 't', 'a'}, le32(size), std::vector<uint8_t>(4, 0)}); };
    auto ok = [](const std::vector<uint8_t>& file) { return riff_pcm_complete(file.data(), file.size(), file.size()); };
    EXPECT_TRUE(ok(cat({riff, fmt, data(4)})));
    EXPECT_TRUE(ok(cat({riff, fmt, odd_chunk, data(4)}))) << "odd chunks are padded";
    EXPECT_FALSE(ok(cat({riff, fmt, data(5)}))) << "data runs past the end";
    EXPECT_FALSE(ok(cat({riff, data(4)}))) << "no format before the data";
    EXPECT_FALSE(ok(cat({riff, fmt}))) << "no data";
    EXPECT_FALSE(ok(cat({riff, cat({{'f', 'm', 't', ' '}, le32(0xfffffff0u)}), data(4)})));
    EXPECT_FALSE(ok({'R', 'I', 'F', 'F'}));
}

}  // namespace
}  // namespace sua::media
