#include "tests/app/phone_fixture.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/accounts/account_slots.h"
#include "app/store/background_read.h"
#include "app/store/carried_files.h"
#include "app/store/database.h"
#include "app/store/system_settings.h"
#include "app/shell/right_panels.h"
#include "app/phone_tables.h"
#include "platform/folders.h"
#include "resources/carried_files.h"
#include "tests/app/posted_work.h"
#include "sua/sua.h"
#include "uikit/kit.h"

using namespace app;

void PhoneTest::SetUp() {
    setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    ASSERT_TRUE(uikit::InitUiKit(uikit::BackendKind::kHeadless));
    backend_ = static_cast<uikit::headless::HeadlessBackend*>(uikit::ActiveBackend());
    uikit::headless::Responder responder;
    responder.message_box = [this](const uikit::headless::MessageBoxCall& call) {
        if (reads_land_during_questions_) WaitForListReads();
        return (call.type & uikit::MB_BUTTON_MASK) == uikit::MB_YESNO ? question_answer_ : uikit::IDOK;
    };
    backend_->SetResponder(responder);
    ResetPhoneTables();
}

void PhoneTest::TearDown() {
    CancelBackgroundReads();
    if (g_mainWindow) g_mainWindow->DestroyWindow();
    sua::destroy();
    CloseDatabase();
    uikit::ShutdownUiKit();
}

std::string PhoneTest::PrepareDatabase(int sip_port, int rtp_port) {
    platform::FindAppDataDir();
    const std::string path = AppFile(kDatabaseFileName);
    const auto bytes = resources::database_template();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    RunSql(path, "update system set local_sip_port = '" + std::to_string(sip_port) +
                     "', local_rtp_port_start = '" + std::to_string(rtp_port) + "'");
    return path;
}

namespace {

// A test program hands out blocks of ports in turn from its lane.
constexpr int kPortBlockSize = 70;
constexpr int kPortBlocksPerLane = 6;

bool UdpPortIsFree(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return free;
}

// Test programs that ctest runs side by side each take a lane of ports of their own for their
// whole run (a lock held until the program exits), so no two of them hand out the same ports.
// Lanes lie below the kernel's ephemeral range, so no socket bound to port 0 can take them, and
// above the fixed ports of other tests.
int PortLaneBase() {
    constexpr int kLaneSize = kPortBlockSize * kPortBlocksPerLane;
    constexpr int kFirstPort = 26000;
    constexpr int kLanes = 16;
    static const int base = [] {
        const auto folder = std::filesystem::temp_directory_path();
        for (int tried = 0; tried < kLanes; ++tried) {
            const int lane = (static_cast<int>(getpid()) + tried) % kLanes;
            const auto lock = folder / ("korvan-test-ports-" + std::to_string(lane) + ".lock");
            const int fd = open(lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
            if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) return kFirstPort + lane * kLaneSize;
            if (fd >= 0) close(fd);
        }
        return kFirstPort;
    }();
    return base;
}

}  // namespace

int PhoneTest::FreeUdpPorts(int count) {
    if (count > kPortBlockSize) {
        ADD_FAILURE() << "at most " << kPortBlockSize << " ports at a time";
        return 0;
    }
    static int next_block = 0;
    for (int attempt = 0; attempt < 2 * kPortBlocksPerLane; ++attempt) {
        const int base = PortLaneBase() + (next_block++ % kPortBlocksPerLane) * kPortBlockSize;
        bool all_free = true;
        for (int port = base; port < base + count && all_free; ++port) all_free = UdpPortIsFree(port);
        if (all_free) return base;
    }
    ADD_FAILURE() << "no " << count << " free UDP ports";
    return 0;
}

std::string PhoneTest::PrepareDatabaseOnFreePorts() {
    constexpr int kSipPorts = 12;  // the saved port, the ten tried after it, one spare
    constexpr int kRtpPorts = 32;  // an RTP and RTCP pair for each of 16 calls
    sip_port_ = FreeUdpPorts(kSipPorts + kRtpPorts);
    rtp_port_ = sip_port_ + kSipPorts;
    return PrepareDatabase(sip_port_, rtp_port_);
}

CMainDlgWnd* PhoneTest::Start() {
    window_ = StartPhone();
    return window_;
}

void PhoneTest::AddLocalDefaultAccount(const std::string& recording_folder) {
    sua::AccConfig account;
    sua::acc_config_default(&account);
    account.id = "sip:100@127.0.0.1:" + std::to_string(sip_port_);
    ASSERT_EQ(sua::acc_add(account, true, &g_accounts[0].acc_id), sua::SUCCESS);
    g_accounts[0].registered = true;
    g_defaultAccount = 0;
    g_settings.rcd_path = recording_folder;
}

std::vector<std::string> PhoneTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& call : backend_->MessageBoxes()) texts.push_back(call.text);
    return texts;
}

uikit::CControlUI* PhoneTest::Control(const char* name) const {
    return g_paintManager ? g_paintManager->FindControl(name) : nullptr;
}

std::string PhoneTest::StartLookKit() {
    uikit::ShutdownUiKit();
    const char* folder = std::getenv("KORVAN_SKIN_SHOTS");
    if (!folder || !uikit::InitUiKit(uikit::BackendKind::kGtk)) return "";
    return folder;
}

void PhoneTest::Notify(const char* type, const char* control_name) {
    NotifyOnly(type, control_name);
    WaitForListReads();
}

void PhoneTest::NotifyOnly(const char* type, const char* control_name) {
    uikit::CControlUI* control = Control(control_name);
    ASSERT_NE(control, nullptr) << control_name;
    g_paintManager->SendNotify(control, type);
}

void PhoneTest::WaitForListReads() {
    ASSERT_TRUE(PumpUntil([] { return !BackgroundReadsPending(); }, std::chrono::seconds(60)))
        << "a list read never delivered";
}

bool PhoneTest::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return RunPostedWorkUntil(done, limit);
}
