// The advanced column of the settings panel on the running phone.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/store/system_settings.h"
#include "tests/app/audio/audio_phone_fixture.h"
#include "uikit/button.h"
#include "uikit/combo.h"

namespace {

using namespace app;
using AdvancedSettingsTest = AudioPhoneTest;

int RedPriority() {
    for (const sua::CodecInfo& codec : sua::enum_codecs()) {
        if (codec.id.rfind("red/", 0) == 0) return codec.priority;
    }
    return -1;
}

TEST_F(AdvancedSettingsTest, OpeningTheSettingsShowsTheSettingsInUse) {
    const std::string long_folder = "/" + std::string(200, 'r') + "/录音 'files'";
    g_settings.rcd_path = long_folder;
    Click("setting");
    EXPECT_EQ(Text("sip_port"), std::to_string(sip_port_));
    EXPECT_EQ(Text("rtp_port"), std::to_string(rtp_port_));
    EXPECT_EQ(Text("rcd_path"), long_folder);
    EXPECT_TRUE(static_cast<uikit::COptionUI*>(Control("rtp_red"))->IsSelected());
    EXPECT_EQ(ComboSelection("lang_list"), 1);

    g_settings.rtp_red = false;
    g_settings.lang = 0;
    g_settings.local_sip_port = 8200;
    Click("setting");
    EXPECT_EQ(Text("sip_port"), "8200");
    EXPECT_FALSE(static_cast<uikit::COptionUI*>(Control("rtp_red"))->IsSelected());
    EXPECT_EQ(ComboSelection("lang_list"), 0);
}

TEST_F(AdvancedSettingsTest, ApplyTakesTheFormIntoTheSettingsAndTheCodecSwitchAtOnce) {
    Click("setting");
    ASSERT_EQ(RedPriority(), 255);
    static_cast<uikit::COptionUI*>(Control("rtp_red"))->Selected(false);
    Control("sip_port")->SetText("70000");
    Control("rtp_port")->SetText("none");
    SelectComboRow("lang_list", 0);
    Click("adv_apply");
    EXPECT_FALSE(g_settings.rtp_red);
    EXPECT_EQ(RedPriority(), 0);
    EXPECT_EQ(g_settings.local_sip_port, 4464);
    EXPECT_EQ(g_settings.local_rtp_port_start, 20000);
    EXPECT_EQ(g_settings.lang, 0);
    // The ports and the layout wait for the next start.
    EXPECT_EQ(sua::transport_port(), static_cast<unsigned>(sip_port_));
    EXPECT_EQ(ReadLanguage(), 1);

    const SystemSettings applied = g_settings;
    Click("adv_apply");
    EXPECT_EQ(g_settings.local_sip_port, applied.local_sip_port);
    EXPECT_EQ(g_settings.local_rtp_port_start, applied.local_rtp_port_start);
    EXPECT_EQ(g_settings.rcd_path, applied.rcd_path);
    EXPECT_EQ(g_settings.lang, applied.lang);
    EXPECT_EQ(RedPriority(), 0);

    static_cast<uikit::COptionUI*>(Control("rtp_red"))->Selected(true);
    Click("adv_apply");
    EXPECT_EQ(RedPriority(), 255);
}

TEST_F(AdvancedSettingsTest, AChosenFolderWaitsForApplyWhileOpenFolderShowsTheOneInUse) {
    g_settings.rcd_path = "/srv/old recordings";
    Click("setting");
    AnswerFolderChooser(folder_.path());
    Click("rcd_path_sel");
    EXPECT_EQ(Text("rcd_path"), folder_.path());
    EXPECT_EQ(g_settings.rcd_path, "/srv/old recordings");
    Click("rcd_path_bro");
    ASSERT_EQ(backend_->OpenedUris().size(), 1u);
    EXPECT_EQ(backend_->OpenedUris().back(), "/srv/old recordings");

    for (const std::optional<std::string>& no_choice : {std::optional<std::string>(), std::optional<std::string>("")}) {
        AnswerFolderChooser(no_choice);
        Click("rcd_path_sel");
        EXPECT_EQ(Text("rcd_path"), folder_.path());
    }

    Click("adv_apply");
    EXPECT_EQ(g_settings.rcd_path, folder_.path());
    Click("rcd_path_bro");
    EXPECT_EQ(backend_->OpenedUris().back(), folder_.path());
    // The next recording goes to the new folder.
    Click("call_rcd");
    Click("call_rcd");
    EXPECT_FALSE(std::filesystem::is_empty(folder_.path()));
}

}  // namespace
