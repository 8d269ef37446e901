// One call's audio over RTP: a bridge port whose sink side encodes and sends, and whose
// source side plays out what the jitter buffer collected from received packets.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sipstack/media/red.h"
#include "sua/media/codec.h"
#include "sua/media/jitter_buffer.h"
#include "sua/media/media_engine.h"
#include "sua/media/rtp_packet.h"
#include "sua/media/rtp_receiver.h"
#include "sua/media/udp_socket.h"

namespace sua::media {

constexpr unsigned kStreamFrameSamples = kCodecFrameSamples * kFramesPerPacket;  // 20 ms

struct StreamConfig {
    CodecKind codec = CodecKind::Pcmu;
    bool red = false;
    int tx_payload_type = 0;
    int rx_payload_type = 0;
    int tx_event_payload_type = kTelephoneEventPayloadType;  // -1: none
    int rx_event_payload_type = kTelephoneEventPayloadType;
    Direction direction = Direction::SendRecv;
    SocketAddress remote_rtp;
    SocketAddress remote_rtcp;  // no reports when empty
    JitterBuffer::Settings jitter;
};

// Receive counters are kept under the receive lock, transmit counters under the send lock.
struct StreamStats {
    unsigned long rx_packets = 0;
    unsigned long rx_decode_errors = 0;  // malformed headers, RED blocks past the end
    unsigned long rx_parse_errors = 0;
    unsigned long rx_discarded = 0;      // packets with a frame the jitter buffer refused
    unsigned long rx_other_payload = 0;  // neither the codec's nor the events' type
    unsigned long rx_payload_bytes = 0;
    unsigned long rx_frames_decoded = 0;    // 10 ms frames played from received data
    unsigned long rx_frames_concealed = 0;  // 10 ms frames filled in for lost ones
    unsigned long tx_packets = 0;
    unsigned long tx_payload_bytes = 0;
    unsigned long rtcp_packets = 0;
};

class Stream : public MediaPort, public PacketSink {
public:
    using DigitHandler = std::function<void(int digit)>;

    // The sockets send; they must outlive the stream. Without an RTCP socket no reports go out.
    Stream(const UdpSocket& rtp_socket, const StreamConfig& config, DigitHandler on_digit,
           const UdpSocket* rtcp_socket = nullptr);

    unsigned clock_rate() const override { return kCodecClockRate; }
    unsigned channel_count() const override { return 1; }
    unsigned samples_per_frame() const override { return kStreamFrameSamples; }
    bool get_frame(int16_t* samples) override;
    void put_frame(const int16_t* samples) override;
    // A frame time with nothing to send: only the timestamp moves on.
    void skip_frame();

    void on_rtp(const uint8_t* packet, size_t len) override;
    void on_rtcp(const uint8_t* packet, size_t len) override;

    void set_direction(Direction direction);
    void set_remote(const SocketAddress& remote_rtp, const SocketAddress& remote_rtcp);
    // Queues telephone events, 0-15 as dtmf_event_of_digit numbers the digits.
    Status dial_dtmf(const std::vector<uint8_t>& events);
    StreamStats stats() const;

private:
    struct ReceivedFrame {
        const uint8_t* data;
        size_t len;
        int64_t timestamp;
    };
    bool sends() const;
    bool dtmf_pending() const;
    bool receives() const;
    void send_audio(const int16_t* samples);
    void send_dtmf_step();
    void send_packet(uint8_t payload_type, bool marker, uint32_t timestamp, size_t payload_len);
    void send_report_when_due();
    int64_t extend_timestamp(uint32_t timestamp);
    bool parse_payload(const uint8_t* data, size_t len, int64_t timestamp);
    void receive_audio(const RtpPacketView& view);
    void receive_event(const RtpPacketView& view, std::vector<int>* digits);

    const UdpSocket& socket_;
    const UdpSocket* rtcp_socket_;
    StreamConfig config_;
    DigitHandler on_digit_;
    std::unique_ptr<Codec> codec_;  // used on the bridge's thread only
    std::vector<uint8_t> played_;   // the frame being decoded, storage kept between frames

    mutable std::mutex send_mutex_;
    uint8_t packet_[kRtpHeaderBytes + 1024] = {};
    uint16_t tx_sequence_;
    uint32_t tx_timestamp_;
    uint32_t ssrc_;
    bool talk_spurt_start_ = true;
    sipstack::RedSender red_sender_;
    std::deque<uint8_t> dtmf_queue_;
    bool dtmf_started_ = false;
    uint32_t dtmf_timestamp_ = 0;
    unsigned dtmf_duration_ = 0;
    unsigned frames_since_report_ = 0;

    mutable std::mutex receive_mutex_;
    JitterBuffer jitter_;
    std::vector<ReceivedFrame> received_;  // one packet's frames, storage kept between packets
    bool have_timestamp_ = false;
    int64_t last_timestamp_ = 0;
    uint32_t last_ssrc_ = 0;
    bool have_event_ = false;
    uint32_t last_event_timestamp_ = 0;
    StreamStats stats_;
};

}  // namespace sua::media
