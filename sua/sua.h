// The SIP user-agent engine: what the softphone needs of a SIP and media stack,
// one function per operation. Every function may be called from any thread.
//
// Threads: the SIP worker thread alone owns signalling, accounts and calls; every acc_* and
// call_* function runs on it (at once when called there, as from a callback, else handed to
// it and waited for), callbacks run on it, except the reports a function causes, which run
// on the caller before the function returns, and no callback runs under a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sua {

// ---------------------------------------------------------------------------------------------
// Results
// ---------------------------------------------------------------------------------------------

using Status = int;
constexpr Status SUCCESS = 0;
// Numbers kept from the stack the phone was first written for, so logs read the same.
constexpr Status E_ADDR_IN_USE = 130048;   // the socket's address or port is taken
constexpr Status E_UNKNOWN = 70001;
constexpr Status E_INVALID_ARG = 70004;
constexpr Status E_NOT_FOUND = 70006;
constexpr Status E_NO_MEMORY = 70007;
constexpr Status E_BUSY = 70011;
constexpr Status E_INVALID_OP = 70013;
constexpr Status E_TOO_MANY = 70010;       // call limit or table full
constexpr Status E_TIMEDOUT = 70009;
constexpr Status E_NOT_SUPPORTED = 70012;
constexpr Status E_MSG_TOO_LONG = 171023;  // printed message longer than the transport allows
constexpr Status E_INVALID_DTMF = 220128;  // a DTMF digit outside 0-9 * # A-D
constexpr Status E_NOT_INITIALIZED = 70019;  // engine not created / not initialised

// Human-readable text of a status (SIP codes 100..699 give their reason phrase).
std::string status_text(Status status);

// ---------------------------------------------------------------------------------------------
// Identifiers
// ---------------------------------------------------------------------------------------------

using CallId = int;
using AccId = int;
using TransportId = int;
using ConfSlot = int;
using PlayerId = int;
using RecorderId = int;
constexpr int INVALID_ID = -1;
// The bridge's slot of the sound device: the microphone comes from it, the speaker goes to it.
constexpr ConfSlot SOUND_DEVICE_SLOT = 0;

constexpr unsigned MAX_CALLS_LIMIT = 100;  // size of the call table; max_calls picks how many are used
constexpr unsigned MAX_ACCOUNTS = 8;
constexpr unsigned MAX_CREDENTIALS = 8;
constexpr unsigned MAX_SOUND_DEVICES = 20;
constexpr unsigned MAX_PACKET_LEN = 2000;       // the UDP transport's packet buffer
constexpr unsigned MAX_PRINTED_MESSAGE = 1985;  // room for the cipher header and a NUL

// Call states, numbered as the app stores them.
enum InvState : int {
    INV_STATE_NULL = 0,
    INV_STATE_CALLING = 1,
    INV_STATE_INCOMING = 2,
    INV_STATE_EARLY = 3,
    INV_STATE_CONNECTING = 4,
    INV_STATE_CONFIRMED = 5,
    INV_STATE_DISCONNECTED = 6,
};

enum CallMediaStatus : int {
    CALL_MEDIA_NONE = 0,
    CALL_MEDIA_ACTIVE = 1,
    CALL_MEDIA_LOCAL_HOLD = 2,
    CALL_MEDIA_REMOTE_HOLD = 3,
    CALL_MEDIA_ERROR = 4,
};

// ---------------------------------------------------------------------------------------------
// Configuration records
// ---------------------------------------------------------------------------------------------

struct Callbacks {
    std::function<void(AccId acc, CallId call)> on_incoming_call;
    std::function<void(CallId call)> on_call_state;
    std::function<void(CallId call)> on_call_media_state;
    std::function<void(CallId call, int digit)> on_dtmf_digit;  // digit is the character
    std::function<void(AccId acc)> on_reg_state;
};

// The engine always runs one SIP worker thread, and always routes loosely: in-dialog
// requests carry the route set as Route headers and the remote target as Request-URI.
struct Config {
    unsigned max_calls = 16;
    std::string user_agent;
    Callbacks cb;
};

struct LoggingConfig {
    bool msg_logging = true;  // "TX %d bytes ..." / "RX %d bytes ..." lines at level 4
    unsigned level = 5;
    unsigned console_level = 4;
    unsigned decor = 0x6f0;  // time with milliseconds, sender, no level name
    std::string log_filename;
};

struct MediaConfig {
    unsigned clock_rate = 16000;
    unsigned audio_frame_ptime = 20;  // ms
    unsigned ec_tail_len = 200;       // ms; 0 turns the echo canceller off
    unsigned quality = 8;
    unsigned channel_count = 1;
    bool no_vad = false;
    unsigned ilbc_mode = 30;
    unsigned thread_cnt = 1;
};

enum class TransportType { UDP };

struct TransportConfig {
    unsigned port = 5060;
    std::string bound_addr;  // empty: any address (127.0.0.1 in tests)
    std::string public_addr; // empty: the engine chooses the address it advertises
};

struct CredInfo {
    std::string realm;   // "*" answers any realm
    std::string scheme;  // "digest"
    std::string username;
    int data_type = 0;   // 0: plain-text password
    std::string data;
};

struct AccConfig {
    std::string id;       // "sip:user@host:port"; also the From of calls
    std::string reg_uri;  // empty: the account never registers
    unsigned reg_timeout = 300;  // seconds; 0 means 300
    std::vector<CredInfo> cred_info;  // at most MAX_CREDENTIALS
    unsigned ka_interval = 15;  // CR LF keep-alive to the registrar, seconds; 0 off
};

void config_default(Config* cfg);
void logging_config_default(LoggingConfig* cfg);
void media_config_default(MediaConfig* cfg);
void transport_config_default(TransportConfig* cfg);
void acc_config_default(AccConfig* cfg);

// ---------------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------------

// Creates the engine and initialises the signalling cipher from "./sipcpe_crypto.conf".
Status create();
Status init(const Config* ua_cfg, const LoggingConfig* log_cfg, const MediaConfig* media_cfg);
// E_ADDR_IN_USE when the port is taken.
Status transport_create(TransportType type, const TransportConfig& cfg, TransportId* id);
// One RTP/RTCP pair per possible call from cfg.port upwards (RTP even), skipping pairs
// that cannot be bound.
Status media_transports_create(const TransportConfig& cfg);
Status start();
// Unregisters the accounts, ends the calls (bounded in time), stops the threads.
Status destroy();
// Writes "<title>: <status text> [status=<status>]" to the log at level 1 with the sender.
void perror(const char* sender, const char* title, Status status);

// The local SIP port actually bound (0 without a transport); tests use it.
unsigned transport_port();

// ---------------------------------------------------------------------------------------------
// Codecs
// ---------------------------------------------------------------------------------------------

// Sets the priority of every codec whose identifier ("PCMU/8000/1", "red/8000/1", ...)
// begins with the prefix (case-insensitive). 0 disables. E_NOT_FOUND when none matches.
Status codec_set_priority(const std::string& id_prefix, uint8_t priority);

struct CodecInfo {
    std::string id;
    uint8_t priority = 0;
};
std::vector<CodecInfo> enum_codecs();

// ---------------------------------------------------------------------------------------------
// Accounts
// ---------------------------------------------------------------------------------------------

struct AccInfo {
    AccId id = INVALID_ID;
    bool is_default = false;
    std::string acc_uri;
    bool has_registration = false;
    int expires = -1;           // seconds until the registration expires, -1 when not registered
    int status = 0;             // last registration status: SIP code, or an engine error
    std::string status_text;
};

Status acc_add(const AccConfig& cfg, bool is_default, AccId* id);
Status acc_del(AccId id);
Status acc_get_info(AccId id, AccInfo* info);
bool acc_is_valid(AccId id);

// ---------------------------------------------------------------------------------------------
// Calls
// ---------------------------------------------------------------------------------------------

struct CallInfo {
    CallId id = INVALID_ID;
    AccId acc_id = INVALID_ID;
    InvState state = INV_STATE_NULL;
    std::string state_text;
    int last_status = 0;
    std::string last_status_text;
    std::string local_info;      // From/To of our side, e.g. "<sip:100@127.0.0.1:5070>"
    std::string local_contact;
    std::string remote_info;     // the peer's side, printed the same way
    std::string remote_contact;
    CallMediaStatus media_status = CALL_MEDIA_NONE;
    std::string codec;           // negotiated encoding ("red", "G729", ...), empty without media
    ConfSlot conf_slot = INVALID_ID;
    int connect_duration = 0;    // whole seconds since confirmation
    int total_duration = 0;      // whole seconds since the call began
};

// Places a call. The CALLING report runs nested inside, before *id is stored.
Status call_make_call(AccId acc, const std::string& dst_uri, unsigned options, void* user_data,
                      CallId* id);
Status call_answer(CallId call, unsigned code);
// code 0: CANCEL before an answer, 603 for an unanswered incoming call, BYE when established.
Status call_hangup(CallId call, unsigned code);
void call_hangup_all();
Status call_set_hold(CallId call);
Status call_reinvite(CallId call, bool unhold);
Status call_dial_dtmf(CallId call, const std::string& digits);
Status call_get_info(CallId call, CallInfo* info);
Status call_set_user_data(CallId call, void* user_data);
void* call_get_user_data(CallId call);
bool call_is_active(CallId call);
unsigned call_get_count();

// ---------------------------------------------------------------------------------------------
// Media ports and the conference bridge
// ---------------------------------------------------------------------------------------------

// A source and/or sink of 16-bit PCM frames joined to the bridge. Ports of any clock rate
// are resampled to the bridge's.
class MediaPort {
public:
    virtual ~MediaPort() = default;
    virtual unsigned clock_rate() const = 0;
    virtual unsigned channel_count() const = 0;
    virtual unsigned samples_per_frame() const = 0;
    // Fills one frame; returns false when the port has nothing to give (silence).
    virtual bool get_frame(int16_t* samples) = 0;
    // Takes one frame.
    virtual void put_frame(const int16_t* samples) = 0;
};

Status conf_add_port(MediaPort* port, ConfSlot* slot);
Status conf_remove_port(ConfSlot slot);
Status conf_connect(ConfSlot source, ConfSlot sink);
Status conf_disconnect(ConfSlot source, ConfSlot sink);
// Gains: 1.0 unchanged, 0 silent; large gains clip.
Status conf_adjust_rx_level(ConfSlot slot, float level);
Status conf_adjust_tx_level(ConfSlot slot, float level);
// 0..255 each: tx towards the port's sink side, rx from the port's source side.
Status conf_get_signal_level(ConfSlot slot, unsigned* tx_level, unsigned* rx_level);

// ---------------------------------------------------------------------------------------------
// Sound devices
// ---------------------------------------------------------------------------------------------

struct SndDevInfo {
    std::string name;  // at most 63 characters
    unsigned input_count = 0;
    unsigned output_count = 0;
    unsigned default_samples_per_sec = 0;
};

// Lists at most *count (and at most MAX_SOUND_DEVICES) devices; *count becomes the number listed.
Status enum_snd_devs(SndDevInfo info[], unsigned* count);
// -1 picks the default device of that direction.
Status set_snd_dev(int capture_dev, int playback_dev);
// The devices the bridge runs on, or will run on when the device is next needed (the device is
// open only while something is connected to SOUND_DEVICE_SLOT, or while it is held), a default
// resolved to the device it stands for; -1 for a direction with none (the null clock, or a
// device that went away or would not open).
Status get_snd_dev(int* capture_dev, int* playback_dev);
// Keeps the sound device open while nothing is connected to it (level meters read it).
Status hold_snd_dev(bool held);
// The bridge runs on a clock of its own, with no sound device.
Status set_null_snd_dev();

// ---------------------------------------------------------------------------------------------
// Tone generator, WAV player and recorder
// ---------------------------------------------------------------------------------------------

struct ToneDigit {
    char digit = 0;
    short on_msec = 0;
    short off_msec = 0;
    short volume = 0;  // 0: the default volume
};

// A tone generator port (DTMF and key tones).
Status tonegen_create(unsigned clock_rate, unsigned channel_count, unsigned samples_per_frame,
                      unsigned bits_per_sample, unsigned options, MediaPort** port);
// Queues digits; characters without a tone are refused with E_INVALID_DTMF.
Status tonegen_play_digits(MediaPort* tonegen, const ToneDigit digits[], unsigned count,
                           unsigned options);
Status tonegen_stop(MediaPort* tonegen);
bool tonegen_is_busy(MediaPort* tonegen);
Status port_destroy(MediaPort* port);

// Loops a RIFF PCM WAV file of any rate. options 0: loop.
Status player_create(const std::string& filename, unsigned options, PlayerId* id);
ConfSlot player_get_conf_port(PlayerId id);
Status player_destroy(PlayerId id);

// Writes 16-bit PCM mono at the bridge rate; the header is correct whenever the file is closed.
Status recorder_create(const std::string& filename, unsigned enc_type, void* enc_param,
                       long max_size, unsigned options, RecorderId* id);
ConfSlot recorder_get_conf_port(RecorderId id);
Status recorder_destroy(RecorderId id);

}  // namespace sua
