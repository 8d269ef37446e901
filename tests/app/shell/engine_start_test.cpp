#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "app/store/carried_files.h"
#include "app/shell/sip_engine_start.h"
#include "app/screen.h"
#include "app/store/system_settings.h"
#include "sua/sua.h"
#include "tests/app/phone_fixture.h"
#include "uikit/progress.h"

namespace {

using namespace app;

// Holds UDP ports the way another program on the machine would.
class PortBlocker {
public:
    PortBlocker(int first, int count) {
        for (int port = first; port < first + count; ++port) {
            const int fd = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_ANY);
            address.sin_port = htons(static_cast<uint16_t>(port));
            if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
                ADD_FAILURE() << "port " << port << " is not free for the test";
            }
            fds_.push_back(fd);
        }
    }
    ~PortBlocker() {
        for (int fd : fds_) close(fd);
    }

private:
    std::vector<int> fds_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

using EngineStartTest = PhoneTest;

TEST_F(EngineStartTest, FreeSavedPortIsUsedWithoutAQuestion) {
    PrepareDatabaseOnFreePorts();
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(sua::transport_port(), static_cast<unsigned>(sip_port_));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(backend_->TimerPeriod(window_, TIMER_STARTUP).has_value());
}

TEST_F(EngineStartTest, TakenPortAsksAndYesGoesOnWithTheNextKeepingTheSavedOne) {
    const std::string db = PrepareDatabaseOnFreePorts();
    PortBlocker blocker(sip_port_, 1);
    question_answer_ = uikit::IDYES;
    ASSERT_NE(Start(), nullptr);
    ASSERT_EQ(backend_->MessageBoxes().size(), 1u);
    const auto& question = backend_->MessageBoxes()[0];
    EXPECT_EQ(question.owner, nullptr);
    EXPECT_EQ(question.caption, "");
    EXPECT_EQ(question.text, "Port is occupied.Go on?");
    EXPECT_EQ(question.text, SkinText("uistr_dbrun"));
    EXPECT_EQ(question.type, uikit::MB_YESNO | uikit::MB_ICONQUESTION);
    EXPECT_EQ(sua::transport_port(), static_cast<unsigned>(sip_port_ + 1));
    window_->QuitApp();
    EXPECT_EQ(QueryText(db, "select local_sip_port from system"), std::to_string(sip_port_));
}

TEST_F(EngineStartTest, EveryPortTakenRunsWithoutSignallingAndWithoutAMessage) {
    PrepareDatabaseOnFreePorts();
    PortBlocker blocker(sip_port_, 11);
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(sua::transport_port(), 0u);
    EXPECT_TRUE(backend_->TimerPeriod(window_, TIMER_STARTUP).has_value());
}

TEST_F(EngineStartTest, NoAtThePortQuestionEndsWithStatusOneAndLogsWhy) {
    const std::string db = PrepareDatabaseOnFreePorts();
    RunSql(db, "update system set log_level = 1");
    PortBlocker blocker(sip_port_, 1);
    question_answer_ = uikit::IDNO;
    EXPECT_EXIT(Start(), ::testing::ExitedWithCode(1), "");
    const std::string log = ReadFile(AppFile(kLogFileName));
    EXPECT_NE(log.find("port in use, user canceled!"), std::string::npos) << log;
    EXPECT_NE(log.find("130048"), std::string::npos) << log;
}

int CodecPriority(const std::string& prefix) {
    for (const sua::CodecInfo& codec : sua::enum_codecs()) {
        if (codec.id.rfind(prefix, 0) == 0) return codec.priority;
    }
    return -1;
}

TEST_F(EngineStartTest, CodecOrderFollowsTheRedSettingAndLevelsDefaultToThirty) {
    for (const bool red : {true, false}) {
        SCOPED_TRACE(red ? "red on" : "red off");
        const std::string db = PrepareDatabaseOnFreePorts();
        RunSql(db, std::string("update system set snd_rx_level = 0, snd_tx_level = NULL, rtp_red = ") +
                       (red ? "1" : "0"));
        ASSERT_NE(Start(), nullptr);
        EXPECT_EQ(CodecPriority("red"), red ? 255 : 0);
        EXPECT_EQ(CodecPriority("G729"), 254);
        EXPECT_EQ(CodecPriority("PCMA"), 253);
        EXPECT_EQ(CodecPriority("PCMU"), 252);
        for (const char* slider : {"slider_mic", "slider_spk"}) {
            auto* control = dynamic_cast<uikit::CProgressUI*>(Control(slider));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->GetValue(), 30);
        }
        window_->DestroyWindow();
        sua::destroy();
    }
}

}  // namespace
