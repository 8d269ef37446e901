// The volume panel and the settings panel of the running phone on a real (virtual) display, in
// both languages, filled by the phone's own code; a screenshot of each is kept for people to
// look at.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/store/carried_files.h"
#include "app/store/database.h"
#include "app/shell/main_window.h"
#include "app/audio/sound_device_access.h"
#include "app/store/system_settings.h"
#include "app/phone_tables.h"
#include "platform/folders.h"
#include "resources/carried_files.h"
#include "sua/sua.h"
#include "tests/app/fake_sound_device.h"
#include "tests/app/phone_fixture.h"
#include "tests/app/test_database.h"
#include "uikit/kit.h"

namespace {

using namespace app;

// Sound devices as a desktop machine lists them.
class SampleSoundDevices : public SoundDeviceAccess {
public:
    std::vector<sua::SndDevInfo> List() override {
        return {Device("Built-in Audio Analog Stereo", 2, 2), Device("USB Headset Microphone", 1, 0),
                Device("HDMI Output 1", 0, 2)};
    }
    SoundDevicePair Current() override { return in_use_; }
    void Use(SoundDevicePair chosen) override { in_use_ = chosen; }

private:
    SoundDevicePair in_use_{1, 0};
};

// Free UDP ports the way the phone tests find them.
struct Ports : PhoneTest {
    using PhoneTest::FreeUdpPorts;
};

void RunFor(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
    }
}

bool Screenshot(const std::string& path) {
    const uikit::UiRect rect = g_mainWindow->GetWindowRect();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.left, rect.top,
                                                 rect.Width(), rect.Height());
    if (!shot) return false;
    const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved;
}

void Click(const char* name) {
    uikit::CControlUI* control = g_paintManager->FindControl(name);
    ASSERT_NE(control, nullptr) << name;
    g_paintManager->SendNotify(control, uikit::kNotifyClick);
}

TEST(AudioLook, VolumeAndSettingsPanelsOfBothLanguages) {
    const char* shots = std::getenv("KORVAN_SKIN_SHOTS");
    if (!shots || !std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display and a shots folder";
    for (const auto& [lang, language] : {std::pair{1, "en"}, std::pair{0, "zh"}}) {
        TempDir data_home;
        setenv("XDG_DATA_HOME", data_home.path().c_str(), 1);
        const std::string database = platform::JoinPath(platform::FindAppDataDir(), kDatabaseFileName);
        const auto bytes = resources::database_template();
        std::ofstream(database, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const int sip_port = Ports::FreeUdpPorts(44);
        RunSql(database, "update system set lang = " + std::to_string(lang) + ", local_sip_port = '" +
                             std::to_string(sip_port) + "', local_rtp_port_start = '" +
                             std::to_string(sip_port + 12) + "', rcd_path = '/home/user/Recordings'");

        ASSERT_TRUE(uikit::InitUiKit(uikit::BackendKind::kGtk));
        SampleSoundDevices devices;
        g_services.sound_devices = &devices;
        ASSERT_NE(StartPhone(), nullptr);
        sua::set_null_snd_dev();
        RunFor(std::chrono::milliseconds(300));
        Click("volume");
        RunFor(std::chrono::milliseconds(500));
        EXPECT_TRUE(Screenshot(std::string(shots) + "/audio_" + language + "_volume.png"));
        Click("setting");
        RunFor(std::chrono::milliseconds(500));
        EXPECT_TRUE(Screenshot(std::string(shots) + "/audio_" + language + "_settings.png"));

        g_services.sound_devices = nullptr;
        g_mainWindow->DestroyWindow();
        sua::destroy();
        CloseDatabase();
        uikit::ShutdownUiKit();
    }
}

}  // namespace
