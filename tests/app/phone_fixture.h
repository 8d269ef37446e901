// A phone started in a fresh application-data folder on the headless kit with the real engine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "tests/app/test_database.h"
#include "uikit/headless/headless_backend.h"

class PhoneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string AppDir() const { return data_home_.path() + "/korvan-qlx"; }
    std::string AppFile(const std::string& name) const { return AppDir() + "/" + name; }
    // Writes the carried database template into the folder before the start, with the ports
    // this test owns, and returns its path.
    std::string PrepareDatabase(int sip_port, int rtp_port);
    // Starts the phone; nullptr when the window could not be created.
    CMainDlgWnd* Start();
    // The texts of the message boxes shown so far.
    std::vector<std::string> BoxTexts() const;
    // Raises a notification as the named control would.
    void Notify(const char* type, const char* control_name);
    uikit::CControlUI* Control(const char* name) const;

    uikit::headless::HeadlessBackend* backend_ = nullptr;
    // Answer given to yes/no questions.
    int question_answer_ = uikit::IDNO;
    CMainDlgWnd* window_ = nullptr;

private:
    TempDir data_home_;
};
