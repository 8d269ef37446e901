#include "tests/app/phone_fixture.h"

#include <cstdlib>
#include <fstream>

#include "app/account_slots.h"
#include "app/carried_files.h"
#include "app/database.h"
#include "app/right_panels.h"
#include "platform/folders.h"
#include "resources/carried_files.h"
#include "sua/sua.h"
#include "uikit/kit.h"

void PhoneTest::SetUp() {
    setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    ASSERT_TRUE(uikit::InitUiKit(uikit::BackendKind::kHeadless));
    backend_ = static_cast<uikit::headless::HeadlessBackend*>(uikit::ActiveBackend());
    uikit::headless::Responder responder;
    responder.message_box = [this](const uikit::headless::MessageBoxCall& call) {
        return (call.type & uikit::MB_BUTTON_MASK) == uikit::MB_YESNO ? question_answer_ : uikit::IDOK;
    };
    backend_->SetResponder(responder);
    g_homeX = g_homeY = 0;
    g_requestedPanel = g_shownPanel = 0;
    g_accounts = {};
    g_accountsLoaded = false;
}

void PhoneTest::TearDown() {
    if (g_mainWindow) g_mainWindow->DestroyWindow();
    sua::destroy();
    CloseDatabase();
    uikit::ShutdownUiKit();
}

std::string PhoneTest::PrepareDatabase(int sip_port, int rtp_port) {
    FindAppDataDir();
    const std::string path = AppFile(kDatabaseFileName);
    const auto bytes = resources::database_template();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    RunSql(path, "update system set local_sip_port = '" + std::to_string(sip_port) +
                     "', local_rtp_port_start = '" + std::to_string(rtp_port) + "'");
    return path;
}

CMainDlgWnd* PhoneTest::Start() {
    window_ = StartPhone();
    return window_;
}

std::vector<std::string> PhoneTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& call : backend_->MessageBoxes()) texts.push_back(call.text);
    return texts;
}

uikit::CControlUI* PhoneTest::Control(const char* name) const {
    return g_paintManager ? g_paintManager->FindControl(name) : nullptr;
}

void PhoneTest::Notify(const char* type, const char* control_name) {
    uikit::CControlUI* control = Control(control_name);
    ASSERT_NE(control, nullptr) << control_name;
    g_paintManager->SendNotify(control, type);
}
