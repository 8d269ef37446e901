#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "resources/carried_files.h"

namespace {

uint32_t le(std::span<const unsigned char> bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
    return value;
}

TEST(RingTone, IsSixSecondsOfMono16BitPcmAt8000Hz) {
    const auto wave = resources::ring_tone();
    ASSERT_GE(wave.size(), 44u);
    EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
    EXPECT_EQ(le(wave, 4, 4), wave.size() - 8);
    EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le(wave, 20, 2), 1u);      // PCM
    EXPECT_EQ(le(wave, 22, 2), 1u);      // mono
    EXPECT_EQ(le(wave, 24, 4), 8000u);   // sample rate
    EXPECT_EQ(le(wave, 28, 4), 16000u);  // bytes per second
    EXPECT_EQ(le(wave, 34, 2), 16u);
    EXPECT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
    const uint32_t data_bytes = le(wave, 40, 4);
    ASSERT_EQ(data_bytes, wave.size() - 44);
    EXPECT_NEAR(data_bytes / 16000.0, 6.0, 0.5);
}

TEST(RingTone, IsAudibleUnclippedAndLoopsWithoutAClick) {
    const auto wave = resources::ring_tone();
    std::vector<int16_t> samples;
    for (size_t at = 44; at + 1 < wave.size(); at += 2) {
        samples.push_back(static_cast<int16_t>(le(wave, at, 2)));
    }
    ASSERT_FALSE(samples.empty());
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 8000);
    EXPECT_LT(peak, 32000);
    EXPECT_LT(std::abs(samples.front()), 200);
    EXPECT_LT(std::abs(samples.back()), 200);
}

class DatabaseTemplate : public testing::Test {
protected:
    void SetUp() override {
        path_ = std::filesystem::path(testing::TempDir()) / "template_under_test.dat";
        const auto bytes = resources::database_template();
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    void TearDown() override {
        sqlite3_close(db_);
        std::filesystem::remove(path_);
    }

    // Rows of a query, each column as "type:value".
    std::vector<std::vector<std::string>> rows(const char* sql) {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                const char* type = sqlite3_column_type(statement, i) == SQLITE_INTEGER ? "int:" : "text:";
                row.push_back(type + std::string(text ? reinterpret_cast<const char*>(text) : ""));
            }
            out.push_back(row);
        }
        sqlite3_finalize(statement);
        return out;
    }

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
};

TEST_F(DatabaseTemplate, HoldsExactlyTheFourTablesWithTheirCreateTexts) {
    const std::vector<std::vector<std::string>> expected = {
        {"text:table", "text:history",
         "text:CREATE TABLE history (display_name TEXT, answered NUMERIC, id INTEGER PRIMARY KEY, "
         "length TEXT, number TEXT, time TEXT, type NUMERIC)"},
        {"text:table", "text:addr",
         "text:CREATE TABLE addr (email TEXT, id INTEGER PRIMARY KEY, name TEXT, phone TEXT, type NUMERIC)"},
        {"text:table", "text:account",
         "text:CREATE TABLE account (desk_answer_type NUMERIC, phone_type NUMERIC, reg_disp_name TEXT, "
         "reg_isp TEXT, is_default NUMERIC, is_enable NUMERIC, reg_pwd TEXT, reg_timeout TEXT, "
         "reg_user TEXT, reg_srv TEXT)"},
        {"text:table", "text:system",
         "text:CREATE TABLE system (lang NUMERIC, rcd_path TEXT, first_run , local_rtp_port_start TEXT, "
         "local_sip_port TEXT, log_level NUMERIC, microphone_dev NUMERIC, rtp_red NUMERIC, "
         "snd_rx_level NUMERIC, snd_tx_level NUMERIC, speaker_dev NUMERIC)"},
    };
    EXPECT_EQ(rows("select type, name, sql from sqlite_master order by rowid"), expected);
    EXPECT_EQ(rows("pragma page_size"), (std::vector<std::vector<std::string>>{{"int:1024"}}));
    EXPECT_EQ(rows("pragma encoding"), (std::vector<std::vector<std::string>>{{"text:UTF-8"}}));
}

TEST_F(DatabaseTemplate, HoldsTheOneSettingsRowAndNoOtherRows) {
    const std::vector<std::vector<std::string>> settings = {
        {"int:1", "text:", "text:0", "text:20000", "text:8200", "int:0", "text:", "int:1", "int:30",
         "int:30", "text:"}};
    EXPECT_EQ(rows("select lang, rcd_path, first_run, local_rtp_port_start, local_sip_port, log_level, "
                   "microphone_dev, rtp_red, snd_rx_level, snd_tx_level, speaker_dev from system"),
              settings);
    for (const char* table : {"history", "addr", "account"}) {
        EXPECT_EQ(rows((std::string("select count(*) from ") + table).c_str()),
                  (std::vector<std::vector<std::string>>{{"int:0"}}))
            << table;
    }
}

}  // namespace
