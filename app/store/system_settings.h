// The settings row of table `system`, held in memory while the phone runs.
#pragma once

#include <cstdint>
#include <string>

#include "app/phone_tables.h"

namespace app {

struct SystemSettings {
    int32_t lang = 0;                  // 0 Chinese layout, anything else English
    uint16_t local_sip_port = 0;
    uint16_t local_rtp_port_start = 0;
    uint8_t snd_tx_level = 0;          // speaker step 0..100
    uint8_t snd_rx_level = 0;          // microphone step 0..100
    uint8_t log_level = 0;
    std::string microphone_dev;        // empty: the engine's default device
    std::string speaker_dev;
    bool rtp_red = false;
    bool first_run = false;
    std::string rcd_path;              // folder for call recordings
};

constexpr size_t kDeviceNameMaxBytes = 63;
constexpr size_t kRecordPathMaxBytes = 259;
constexpr uint16_t kDefaultSipPort = 8200;
constexpr uint16_t kDefaultRtpPortStart = 20000;
constexpr uint8_t kDefaultLevelStep = 30;

// Fills g_settings from the `system` row and applies the defaults (ports, levels, and
// g_moduleDir for an empty recording folder).
void LoadSystemSettings();
// Replaces the `system` row with g_settings, in one transaction; does nothing when the last
// LoadSystemSettings could not read the table.
void SaveSystemSettings();
// The stored `lang` (not g_settings): the language of the layout in use. 0 without a row.
int ReadLanguage();

// The changes the panels make while the phone runs. They change g_settings only; the quit's
// SaveSystemSettings writes them to the table.
void StoreMicrophoneLevel(uint8_t step);
void StoreSpeakerLevel(uint8_t step);
void StoreMicrophoneDevice(std::string name);
void StoreSpeakerDevice(std::string name);
void StoreRedundancyCodec(bool enabled);
void StoreLocalPorts(uint16_t sip_port, uint16_t rtp_port_start);
void StoreRecordingFolder(std::string folder);
void StoreLanguage(int32_t lang);

}  // namespace app
