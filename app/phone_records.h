// The records the phone's tables hold, beneath the features that fill them.
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct AccountSlot {
    int acc_id = -1;             // engine account id; -1 whenever the slot is not in the engine
    std::string reg_srv;         // registrar "host:port"; empty: the slot is not configured
    std::string login;           // shown in the window; loaded from reg_user, not stored
    std::string reg_user;
    std::string reg_pwd;
    std::string reg_timeout;     // seconds as decimal text
    bool is_enable = false;
    bool is_default = false;
    bool registered = false;     // not stored
    std::string reg_isp;
    std::string reg_disp_name;
    std::string status;          // window text of the registration state; not stored
    bool phone_type = false;     // false soft phone, true desk phone
    bool desk_answer_type = false;
};

struct LineRecord {
    std::string status;  // last status text, shown again when the line becomes current
    std::string number;  // dial-box text of the line
    int state = 0;       // last call state of the line's call, as the engine numbers it
    bool placed_here = false;  // the line's call is one the phone placed, not one it answers
    bool answered_here = false;  // the user answered the line's call; a second answer does nothing
};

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

// Which calls the history list shows.
enum HistoryFilter : int {
    HISTORY_FILTER_ALL = 0,
    HISTORY_FILTER_MISSED = 2,  // incoming calls that rang on the current line unanswered
};

}  // namespace app
