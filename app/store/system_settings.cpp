#include "app/store/system_settings.h"

#include <utility>

#include "app/store/database.h"
#include "app/store/text_encoding.h"
#include "app/phone_tables.h"
#include "sua/log.h"

namespace app {

namespace {

constexpr const char* kLogSender = "system_table";
// Whether the last load read the table; a table that could not be read is never written over.
bool g_settingsRead = false;

SystemSettings SettingsFromRow(const ResultRow& row) {
    SystemSettings settings;
    settings.local_sip_port = static_cast<uint16_t>(row.Number("local_sip_port"));
    settings.local_rtp_port_start = static_cast<uint16_t>(row.Number("local_rtp_port_start"));
    settings.snd_tx_level = static_cast<uint8_t>(row.Number("snd_tx_level"));
    settings.snd_rx_level = static_cast<uint8_t>(row.Number("snd_rx_level"));
    settings.log_level = static_cast<uint8_t>(row.Number("log_level"));
    settings.lang = row.Number("lang");
    settings.rtp_red = row.Flag("rtp_red");
    settings.first_run = row.Flag("first_run");
    settings.rcd_path = CutToBytes(row.Text("rcd_path"), kRecordPathMaxBytes);
    settings.microphone_dev = CutToBytes(row.Text("microphone_dev"), kDeviceNameMaxBytes);
    settings.speaker_dev = CutToBytes(row.Text("speaker_dev"), kDeviceNameMaxBytes);
    return settings;
}

void ApplyDefaults(SystemSettings* settings) {
    if (settings->local_sip_port == 0) settings->local_sip_port = kDefaultSipPort;
    if (settings->local_rtp_port_start == 0) settings->local_rtp_port_start = kDefaultRtpPortStart;
    if (settings->snd_tx_level == 0) settings->snd_tx_level = kDefaultLevelStep;
    if (settings->snd_rx_level == 0) settings->snd_rx_level = kDefaultLevelStep;
    if (settings->rcd_path.empty()) settings->rcd_path = CutToBytes(g_moduleDir, kRecordPathMaxBytes);
}

}  // namespace

void LoadSystemSettings() {
    SystemSettings settings;
    g_settingsRead = ReadRows("select * from system limit 1",
                              [&](const ResultRow& row) { settings = SettingsFromRow(row); });
    if (!g_settingsRead) sua::log_write(1, kLogSender, "Unable to read the settings; using defaults");
    ApplyDefaults(&settings);
    g_settings = settings;
}

void SaveSystemSettings() {
    if (!g_settingsRead) {
        sua::log_write(1, kLogSender, "The settings were never read; the stored row is kept");
        return;
    }
    const SystemSettings& s = g_settings;
    const std::string insert = FormatStatement(
        "insert into system(lang,local_sip_port,local_rtp_port_start,snd_tx_level,snd_rx_level,"
        "log_level,microphone_dev,speaker_dev,rtp_red,first_run,rcd_path) values('%d','%d', '%d', "
        "'%d', '%d', '%d', '%s', '%s', '%d', '%d', '%s')",
        s.lang, s.local_sip_port, s.local_rtp_port_start, s.snd_tx_level, s.snd_rx_level,
        s.log_level, QuoteText(s.microphone_dev).c_str(), QuoteText(s.speaker_dev).c_str(),
        s.rtp_red ? 1 : 0, s.first_run ? 1 : 0, QuoteText(s.rcd_path).c_str());
    const bool saved = ExecTransaction({"delete from system", insert});
    if (!saved) sua::log_write(1, kLogSender, "Unable to save the settings; the stored row is kept");
}

int ReadLanguage() {
    int lang = 0;
    ReadRows("select lang from system limit 1",
             [&](const ResultRow& row) { lang = row.Number("lang"); });
    return lang;
}

void StoreMicrophoneLevel(uint8_t step) { g_settings.snd_rx_level = step; }

void StoreSpeakerLevel(uint8_t step) { g_settings.snd_tx_level = step; }

void StoreMicrophoneDevice(std::string name) { g_settings.microphone_dev = std::move(name); }

void StoreSpeakerDevice(std::string name) { g_settings.speaker_dev = std::move(name); }

void StoreRedundancyCodec(bool enabled) { g_settings.rtp_red = enabled; }

void StoreLocalPorts(uint16_t sip_port, uint16_t rtp_port_start) {
    g_settings.local_sip_port = sip_port;
    g_settings.local_rtp_port_start = rtp_port_start;
}

void StoreRecordingFolder(std::string folder) { g_settings.rcd_path = std::move(folder); }

void StoreLanguage(int32_t lang) { g_settings.lang = lang; }

}  // namespace app
