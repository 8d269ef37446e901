// The media half of the engine as the signalling half sees it: life cycle, the codec list
// for SDP, the RTP transport pool and one stream per call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sipstack/media/stack_defaults.h"
#include "sua/sua.h"

namespace sua::media {

// Life cycle, driven by sua::init / sua::start / sua::destroy. max_calls decides how many
// RTP/RTCP pairs media_transports_create binds.
Status init(const MediaConfig& cfg, unsigned max_calls = sipstack::kDefaultMaxCalls);
// Opens the sound device (or the null clock when there is none) and starts the threads.
Status start();
// Stops the threads, destroys the streams, players and recorders, closes the sockets.
void shutdown();
bool is_initialized();

// One codec as the SDP offers it.
struct CodecDesc {
    std::string encoding_name;  // "PCMU", "PCMA", "G729", "red"
    int payload_type = -1;
    unsigned clock_rate = 8000;
    unsigned channels = 1;
    std::string fmtp;  // empty: no fmtp line
    uint8_t priority = 0;
};

// Codecs with a priority above 0, highest first (table order among equals).
// telephone-event is not in it: it is always offered as kTelephoneEventPayloadType.
std::vector<CodecDesc> enabled_codecs();
constexpr int kTelephoneEventPayloadType = 101;
constexpr const char kTelephoneEventFmtp[] = "0-15";

// The RTP transport pool made by sua::media_transports_create: one pair per possible call.
unsigned transport_count();
// RTP port of pair `index`, 0 when there is no such pair. RTCP is on the next port.
unsigned transport_rtp_port(unsigned index);
unsigned transport_rtcp_port(unsigned index);
// The address the pool is bound to; empty when bound to any address.
std::string transport_address();

enum class Direction { SendRecv, SendOnly, RecvOnly, Inactive };

struct StreamParams {
    unsigned transport_index = 0;
    std::string remote_addr;  // IPv4 or IPv6 literal
    unsigned remote_rtp_port = 0;
    std::string remote_rtcp_addr;  // where RTCP reports go; empty: the RTP address
    unsigned remote_rtcp_port = 0;  // 0: the port after the RTP port
    std::string encoding_name;  // one of enabled_codecs()' names
    int tx_payload_type = -1;
    int rx_payload_type = -1;
    int tx_event_payload_type = kTelephoneEventPayloadType;  // -1: the peer takes no events
    int rx_event_payload_type = kTelephoneEventPayloadType;
    Direction direction = Direction::SendRecv;
    CallId call = INVALID_ID;
};

using StreamId = int;

// Creates the stream on its transport pair and adds it to the conference bridge.
// E_BUSY when the pair already carries a stream; E_NOT_FOUND for an unknown codec or pair.
Status stream_create(const StreamParams& params, StreamId* id);
ConfSlot stream_conf_slot(StreamId id);
Status stream_set_direction(StreamId id, Direction direction);
// The RTCP address and port default as in StreamParams.
Status stream_set_remote(StreamId id, const std::string& addr, unsigned rtp_port,
                         const std::string& rtcp_addr = {}, unsigned rtcp_port = 0);
// Queues RFC 4733 events, 0-15 as dtmf_event_of_digit numbers the digits.
Status stream_dial_dtmf(StreamId id, const std::vector<uint8_t>& events);
// Removes the stream from the bridge and frees its transport pair for the next call.
Status stream_destroy(StreamId id);

// Received digits (the character), reported on the media thread with no media lock held.
using DtmfHandler = std::function<void(CallId call, int digit)>;
void set_dtmf_handler(DtmfHandler handler);

}  // namespace sua::media
