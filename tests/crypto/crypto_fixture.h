// Shared fixture: a fresh cipher module per test, its log lines captured, config files in a
// per-test temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sipstack/crypto/sipcpe_crypto.h"
#include "sua/log.h"

class CryptoTest : public testing::Test {
protected:
    void SetUp() override {
        sipcpe_crypto_reset_for_tests();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::path(testing::TempDir()) /
                  (std::string("crypto_") + std::to_string(getpid()) + "_" +
                   info->test_suite_name() + "_" + info->name());
        std::filesystem::create_directories(folder_);
        sipcpe_crypto_set_log(sua::log_vwrite);
        capture_log(5);
    }

    void TearDown() override {
        sua::set_log_sink(nullptr);
        sua::reset_log();
        sipcpe_crypto_reset_for_tests();
        std::filesystem::remove_all(folder_);
        EXPECT_TRUE(foreign_lines_.empty()) << foreign_lines_.front();
    }

    // Lines at or below level reach log_texts; level 0 keeps the cipher's lines out entirely.
    void capture_log(int level) {
        sua::LogSettings settings;
        settings.level = level;
        settings.console_level = 0;
        sua::configure_log(settings);
        sua::set_log_sink([this](int line_level, const std::string& line) {
            // "hh:mm:ss.mmm " then the sender right-aligned in 14 columns, a blank, the text.
            const std::string sender = line.substr(13, 14);
            if (line_level == 3 && sender == " korvan crypto") {
                log_texts.push_back(line.substr(28));
            } else {
                foreign_lines_.push_back(line);
            }
        });
    }

    std::string write_config(const std::string& contents) {
        const std::filesystem::path path = folder_ / "sipcpe_crypto.conf";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        return path.string();
    }

    bool logged(const std::string& text) const {
        return std::find(log_texts.begin(), log_texts.end(), text) != log_texts.end();
    }

    std::filesystem::path folder_;
    std::vector<std::string> log_texts;

private:
    std::vector<std::string> foreign_lines_;
};
