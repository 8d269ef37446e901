// The settings row of table `system`, held in memory while the phone runs.
#pragma once

#include <cstdint>
#include <string>

#include "app/phone_tables.h"

namespace app {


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
