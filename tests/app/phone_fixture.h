// A phone started in a fresh application-data folder on the headless kit with the real engine.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/main_window.h"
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
    // The same on ports free at this moment: sip_port_ and the ten after it, and 32 from
    // rtp_port_. Other copies of the suite may run at once on the machine.
    std::string PrepareDatabaseOnFreePorts();
    // The first of `count` consecutive UDP ports that are free now, searched from a base that
    // differs from run to run.
    static int FreeUdpPorts(int count);
    // Starts the phone; nullptr when the window could not be created.
    app::CMainDlgWnd* Start();
    // Slot 0 as a registered account at the phone's own address, the default for calls; its
    // recordings go to `recording_folder`.
    void AddLocalDefaultAccount(const std::string& recording_folder);
    // The texts of the message boxes shown so far.
    std::vector<std::string> BoxTexts() const;
    // For look tests: the kit moved onto GTK; the folder for their screenshots, "" (skip the
    // test) without one or without a display.
    static std::string StartLookKit();
    // Raises a notification as the named control would, then waits for the lists it refills.
    void Notify(const char* type, const char* control_name);
    // The same without waiting: the lists' reads are still in flight.
    void NotifyOnly(const char* type, const char* control_name);
    // Runs the window's posted work until every list read has delivered its rows.
    void WaitForListReads();
    uikit::CControlUI* Control(const char* name) const;
    // Runs the window's posted work until the condition holds; false once `limit` has passed.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(5));

    uikit::headless::HeadlessBackend* backend_ = nullptr;
    // Answer given to yes/no questions.
    int question_answer_ = uikit::IDNO;
    // The reads in flight land while a question is open, as a real box's loop lets them.
    bool reads_land_during_questions_ = false;
    app::CMainDlgWnd* window_ = nullptr;
    int sip_port_ = 0;
    int rtp_port_ = 0;

private:
    TempDir data_home_;
};
