#include "app/shell/sip_engine_start.h"

#include <cstdlib>

#include "app/audio/level_to_gain.h"
#include "app/audio/saved_sound_devices.h"
#include "app/store/system_settings.h"
#include "app/phone_tables.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "uikit/messages.h"

namespace app {

namespace {

constexpr const char* kSender = "main_dlg";

void ShowStartupError(const char* text) {
    platform::MessageBox(nullptr, text, "ERROR", uikit::MB_ICONERROR);
}

void FillConfigs(const sua::Callbacks& callbacks) {
    sua::config_default(&g_uaConfig);
    sua::logging_config_default(&g_logConfig);
    sua::media_config_default(&g_mediaConfig);
    g_logConfig.level = g_settings.log_level;
    g_logConfig.log_filename = platform::JoinPath(g_appDataDir, kLogFileName);
    g_mediaConfig.no_vad = true;
    g_mediaConfig.quality = 3;
    g_mediaConfig.channel_count = 1;
    g_uaConfig.cb = callbacks;
    g_uaConfig.user_agent = kUserAgent;
}

// The saved port, or when it is taken the first of the next ten that binds (after the user
// agreed). The saved port itself is never changed.
void CreateSipTransport(const std::function<bool()>& ask_go_on_other_port) {
    sua::transport_config_default(&g_transportConfig);
    g_transportConfig.port = g_settings.local_sip_port;
    sua::TransportId transport = sua::INVALID_ID;
    const sua::Status first = sua::transport_create(sua::TransportType::UDP, g_transportConfig, &transport);
    if (first == sua::SUCCESS) return;
    if (first != sua::E_ADDR_IN_USE) {
        ShowStartupError("sip port error!");
        FatalStartupError("Error creating sip transport", first);
    }
    for (int retry = 1; retry <= kPortRetries; ++retry) {
        g_transportConfig.port = g_settings.local_sip_port + retry;
        if (g_transportConfig.port > 65535) return;
        if (sua::transport_create(sua::TransportType::UDP, g_transportConfig, &transport) != sua::SUCCESS) {
            continue;
        }
        if (!ask_go_on_other_port()) FatalStartupError("port in use, user canceled!", first);
        return;
    }
}

void SetCodecPriorities() {
    for (const char* disabled : {"speex", "GSM", "iLBC", "G7221", "G728", "G726-32", "G723", "G722"}) {
        sua::codec_set_priority(disabled, 0);
    }
    sua::codec_set_priority("red", g_settings.rtp_red ? 255 : 0);
    sua::codec_set_priority("G729", 254);
    sua::codec_set_priority("PCMA", 253);
    sua::codec_set_priority("PCMU", 252);
}

// Both saved devices must be found; otherwise the engine's defaults stay.
void SelectSavedSoundDevices() {
    // An empty name matches no device: no need to start the sound system for a listing.
    if (g_settings.microphone_dev.empty() || g_settings.speaker_dev.empty()) return;
    sua::SndDevInfo devices[sua::MAX_SOUND_DEVICES];
    unsigned count = sua::MAX_SOUND_DEVICES;
    if (sua::enum_snd_devs(devices, &count) != sua::SUCCESS) return;
    const auto saved = FindSavedSoundDevices(std::span(devices, count), g_settings.microphone_dev,
                                             g_settings.speaker_dev);
    if (saved) sua::set_snd_dev(saved->capture, saved->playback);
}

}  // namespace

EngineStart StartSipEngine(const sua::Callbacks& callbacks,
                           const std::function<bool()>& ask_go_on_other_port) {
    sua::Status status = sua::create();
    if (status != sua::SUCCESS) {
        sua::perror(kSender, "Error initializing pjsua", status);
        return EngineStart::kWithoutEngine;
    }
    FillConfigs(callbacks);
    status = sua::init(&g_uaConfig, &g_logConfig, &g_mediaConfig);
    if (status != sua::SUCCESS) {
        ShowStartupError("first init error!");
        FatalStartupError("Error initializing pjsua", status);
    }
    CreateSipTransport(ask_go_on_other_port);
    sua::transport_config_default(&g_rtpTransportConfig);
    g_rtpTransportConfig.port = g_settings.local_rtp_port_start;
    status = sua::media_transports_create(g_rtpTransportConfig);
    if (status != sua::SUCCESS) {
        ShowStartupError("rtp port error!");
        FatalStartupError("Error creating rtp transport", status);
    }
    status = sua::start();
    if (status != sua::SUCCESS) {
        ShowStartupError("start error!");
        FatalStartupError("Error starting pjsua", status);
    }
    SetCodecPriorities();
    sua::conf_adjust_rx_level(0, LevelToGain(g_settings.snd_rx_level));
    sua::conf_adjust_tx_level(0, LevelToGain(g_settings.snd_tx_level));
    SelectSavedSoundDevices();
    return EngineStart::kRunning;
}

void FatalStartupError(const char* title, sua::Status status) {
    sua::perror("sip_dial_process", title, status);
    sua::destroy();
    std::exit(1);
}

}  // namespace app
