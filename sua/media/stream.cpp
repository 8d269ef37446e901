/*
 * Carries one call's audio over RTP. On each frame time, put_frame and skip_frame encode audio or
 * step through queued DTMF events into packets, and every 250 frames they send an RTCP report.
 * on_rtp decodes incoming packets, passes telephone events to the digit handler and feeds audio
 * frames to the jitter buffer, from which get_frame decodes or conceals playout. Send state sits
 * under send_mutex_ and receive state under receive_mutex_, and direction changes and stats take
 * both.
 */
#include "sua/media/stream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "sua/log.h"
#include "sua/media/dtmf_event.h"
#include "sua/media/rtcp_packet.h"

namespace sua::media {
namespace {

constexpr char kLogSender[] = "stream";
// A report every 5 seconds of frame times.
constexpr unsigned kReportIntervalFrames = 250;
// Seconds from 1900 (NTP) to 1970 (Unix).
constexpr uint64_t kNtpUnixOffset = 2208988800ull;

// Packs wall-clock time as 64-bit NTP, with seconds since 1900 in the high 32 bits and the
// sub-second part scaled to 2^32 in the low 32 bits: half a second, 500,000,000 ns, becomes 2^31.
uint64_t ntp_now() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
    auto fraction = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count();
    return (static_cast<uint64_t>(seconds.count()) + kNtpUnixOffset) << 32 |
           (static_cast<uint64_t>(fraction) << 32) / 1'000'000'000;
}

// The generator is seeded once and draws are serialized, so streams built on different threads can
// take their initial sequence number, timestamp and SSRC at the same time.
uint32_t random_u32() {
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    std::lock_guard lock(mutex);
    return generator();
}

}  // namespace

Stream::Stream(const UdpSocket& rtp_socket, const StreamConfig& config, DigitHandler on_digit,
               const UdpSocket* rtcp_socket)
    : socket_(rtp_socket),
      rtcp_socket_(rtcp_socket),
      config_(config),
      on_digit_(std::move(on_digit)),
      codec_(make_codec(config.codec)),
      tx_sequence_(static_cast<uint16_t>(random_u32())),
      tx_timestamp_(random_u32()),
      ssrc_(random_u32()),
      jitter_(config.jitter) {
    played_.reserve(FrameRing::kMaxFrameBytes);
    // received_ has room for a primary payload and a redundant block, each at most
    // kMaxFramesPerPayload frames since parse_payload refuses more, so the packet path does not
    // normally reallocate.
    received_.reserve(2 * kMaxFramesPerPayload);
}

bool Stream::sends() const {
    return config_.direction == Direction::SendRecv || config_.direction == Direction::SendOnly;
}

bool Stream::receives() const {
    return config_.direction == Direction::SendRecv || config_.direction == Direction::RecvOnly;
}

// ----- sending -----

void Stream::put_frame(const int16_t* samples) {
    std::lock_guard lock(send_mutex_);
    // Queued digits take precedence over audio; while one is being sent, the frame passed in is
    // not sent.
    if (dtmf_pending()) {
        send_dtmf_step();
    } else if (sends()) {
        send_audio(samples);
    }
    // The timestamp advances by a full frame whether audio, an event or nothing went out, so gaps
    // show on the remote timeline in real time.
    tx_timestamp_ += kStreamFrameSamples;
    send_report_when_due();
}

// Nothing feeds the call this frame; queued digits still go out.
void Stream::skip_frame() {
    std::lock_guard lock(send_mutex_);
    if (dtmf_pending()) send_dtmf_step();
    tx_timestamp_ += kStreamFrameSamples;
    talk_spurt_start_ = true;
    send_report_when_due();
}

bool Stream::dtmf_pending() const {
    // Digits stay queued while no event payload type is negotiated or the direction does not send.
    return !dtmf_queue_.empty() && config_.tx_event_payload_type >= 0 && sends();
}

void Stream::send_report_when_due() {
    // The counter restarts even when no report can go out, so once an RTCP destination is set,
    // reports stay 250 frames apart.
    if (++frames_since_report_ < kReportIntervalFrames) return;
    frames_since_report_ = 0;
    if (!rtcp_socket_ || config_.remote_rtcp.length == 0) return;
    RtcpSenderInfo sender;
    sender.ntp_time = ntp_now();
    sender.rtp_timestamp = tx_timestamp_;
    sender.packet_count = static_cast<uint32_t>(stats_.tx_packets);
    sender.octet_count = static_cast<uint32_t>(stats_.tx_payload_bytes);
    char cname[32];
    std::snprintf(cname, sizeof cname, "%08x@korvan", ssrc_);
    // Sender info is included only when this side sends and has sent at least one packet; the
    // packet and octet counts are cut to 32 bits.
    auto report = build_rtcp_report(ssrc_, sends() && stats_.tx_packets > 0 ? &sender : nullptr, cname);
    rtcp_socket_->send_to(report.data(), report.size(), config_.remote_rtcp);
}

void Stream::send_audio(const int16_t* samples) {
    uint8_t* payload = packet_ + kRtpHeaderBytes;
    size_t encoded = 0;
    for (unsigned i = 0; i < kFramesPerPacket; ++i)
        encoded += codec_->encode(samples + i * kCodecFrameSamples, payload + encoded);
    size_t payload_len = config_.red ? sipstack::red_pack(red_sender_, payload, encoded) : encoded;
    // A zero length sends nothing and leaves talk_spurt_start_ set, so the next packet still
    // carries the marker.
    if (payload_len == 0) return;
    send_packet(static_cast<uint8_t>(config_.tx_payload_type), talk_spurt_start_, tx_timestamp_, payload_len);
    talk_spurt_start_ = false;
}

// One packet of the digit at the head of the queue per frame time; the last carries the end
// bit and is repeated. All packets of one event share its first timestamp.
void Stream::send_dtmf_step() {
    bool first = !dtmf_started_;
    if (first) {
        dtmf_started_ = true;
        dtmf_timestamp_ = tx_timestamp_;
        dtmf_duration_ = 0;
    }
    // Duration grows by one frame per call until it reaches kDtmfDurationSamples. That packet
    // carries the end bit and is sent kDtmfEndRepeats times, each copy with a new sequence number.
    dtmf_duration_ += kStreamFrameSamples;
    DtmfEvent event;
    event.event = dtmf_queue_.front();
    event.duration = static_cast<uint16_t>(dtmf_duration_);
    event.end = dtmf_duration_ >= kDtmfDurationSamples;
    encode_dtmf_event(event, packet_ + kRtpHeaderBytes);
    unsigned copies = event.end ? kDtmfEndRepeats : 1;
    // Only the very first packet of an event sets the marker.
    for (unsigned i = 0; i < copies; ++i)
        send_packet(static_cast<uint8_t>(config_.tx_event_payload_type), first && i == 0, dtmf_timestamp_,
                    kDtmfEventBytes);
    if (event.end) {
        dtmf_queue_.pop_front();
        dtmf_started_ = false;
        // Audio sent after a digit starts a new talk spurt.
        talk_spurt_start_ = true;
    }
}

void Stream::send_packet(uint8_t payload_type, bool marker, uint32_t timestamp, size_t payload_len) {
    RtpHeader header;
    header.marker = marker;
    header.payload_type = payload_type;
    // Every packet takes the next sequence number, and the sequence wraps at 65536 as a uint16_t.
    header.sequence = tx_sequence_++;
    header.timestamp = timestamp;
    header.ssrc = ssrc_;
    // The payload is already in packet_ after the header space, so only the header is written in
    // front of it.
    encode_rtp_header(header, packet_);
    socket_.send_to(packet_, kRtpHeaderBytes + payload_len, config_.remote_rtp);
    ++stats_.tx_packets;
    stats_.tx_payload_bytes += payload_len;
}

Status Stream::dial_dtmf(const std::vector<uint8_t>& events) {
    std::lock_guard lock(send_mutex_);
    // Without a negotiated event payload type nothing is queued; otherwise digits are appended and
    // sent one event at a time from later frames.
    if (config_.tx_event_payload_type < 0) return E_NOT_SUPPORTED;
    dtmf_queue_.insert(dtmf_queue_.end(), events.begin(), events.end());
    return SUCCESS;
}

void Stream::set_direction(Direction direction) {
    // Takes both locks because the send and receive paths both read the direction; scoped_lock
    // acquires them without deadlocking against stats().
    std::scoped_lock lock(send_mutex_, receive_mutex_);
    config_.direction = direction;
    talk_spurt_start_ = true;
}

void Stream::set_remote(const SocketAddress& remote_rtp, const SocketAddress& remote_rtcp) {
    // Only the send lock is taken, because the remote addresses are read on the send paths alone.
    std::lock_guard lock(send_mutex_);
    config_.remote_rtp = remote_rtp;
    config_.remote_rtcp = remote_rtcp;
}

// ----- receiving -----

void Stream::on_rtp(const uint8_t* packet, size_t len) {
    if (len < kRtpHeaderBytes) return;
    RtpPacketView view;
    // "red" is read at the number negotiated for it; 104 is its number everywhere else.
    const int red_payload_type = config_.red ? config_.rx_payload_type : sipstack::kRedPayloadType;
    Status status = decode_rtp(packet, len, &view, red_payload_type);
    std::vector<int> digits;
    {
        std::lock_guard lock(receive_mutex_);
        ++stats_.rx_packets;
        if (status != SUCCESS) {
            ++stats_.rx_decode_errors;
            log_write(4, kLogSender, "RTP decode error [status=%d]", status);
            return;
        }
        // Events are matched first, so they reach the digit handler even when the direction does
        // not receive; payload types other than the event and audio types are only counted.
        if (config_.rx_event_payload_type >= 0 && view.header.payload_type == config_.rx_event_payload_type) {
            receive_event(view, &digits);
        } else if (view.header.payload_type != config_.rx_payload_type) {
            ++stats_.rx_other_payload;
        } else if (receives()) {
            receive_audio(view);
        }
    }
    // Outside the lock: the handler may call back into the engine.
    for (int digit : digits)
        if (on_digit_) on_digit_(digit);
}

void Stream::on_rtcp(const uint8_t*, size_t) {
    std::lock_guard lock(receive_mutex_);
    // RTCP from the remote side is only counted; its contents are not read.
    ++stats_.rtcp_packets;
}

// The first timestamp is taken as it is. Each later one is placed within 2^31 of the last, which
// then moves to it. For example, after 4,294,967,000 a timestamp of 200 is an unsigned step of
// 496, so the result is 4,294,967,496.
int64_t Stream::extend_timestamp(uint32_t timestamp) {
    if (!have_timestamp_) {
        have_timestamp_ = true;
        last_timestamp_ = timestamp;
    } else {
        // Signed distance from the last timestamp copes with the 32-bit wrap either way.
        int32_t step = static_cast<int32_t>(timestamp - static_cast<uint32_t>(last_timestamp_));
        last_timestamp_ += step;
    }
    return last_timestamp_;
}

// Cuts a payload into frames of the codec's frame size, added to received_; a shorter
// remainder is one last frame.
bool Stream::parse_payload(const uint8_t* data, size_t len, int64_t timestamp) {
    size_t frame_bytes = codec_->frame_bytes();
    // The frame count rounds up: with 80-byte frames, 200 bytes give frames of 80, 80 and 40
    // bytes. An empty payload yields no frames and succeeds, while too many frames refuses the
    // whole payload before anything is added.
    size_t count = (len + frame_bytes - 1) / frame_bytes;
    if (count > kMaxFramesPerPayload) return false;
    for (size_t i = 0; i < count; ++i) {
        size_t offset = i * frame_bytes;
        // Frames point into the packet rather than holding copies, so they are valid only while
        // this packet is being handled.
        received_.push_back({data + offset, std::min(frame_bytes, len - offset),
                              timestamp + static_cast<int64_t>(i * kCodecFrameSamples)});
    }
    return true;
}

void Stream::receive_audio(const RtpPacketView& view) {
    if (have_timestamp_ && view.header.ssrc != last_ssrc_) {
        // A new source brings its own timeline.
        jitter_.reset();
        have_timestamp_ = false;
    }
    last_ssrc_ = view.header.ssrc;
    int64_t timestamp = extend_timestamp(view.header.timestamp);
    received_.clear();
    // A failed primary parse still lets the redundant block through.
    if (!parse_payload(view.payload, view.payload_len, timestamp)) {
        ++stats_.rx_parse_errors;
        log_write(4, kLogSender, "Codec parse() error");
    }
    if (view.red_block_len != 0) {
        // The redundant block sits right before the primary payload and carries the
        // previous packet's frames.
        if (!parse_payload(view.payload - view.red_block_len, view.red_block_len,
                           timestamp - static_cast<int64_t>(view.red_ts_offset))) {
            ++stats_.rx_parse_errors;
            log_write(4, kLogSender, "Codec parse() error");
        }
    }
    bool discarded = false;
    for (const auto& frame : received_) {
        // A frame's place in the jitter buffer is its timestamp in codec-frame units: with
        // 80-sample frames, timestamp 240 is frame 3.
        int64_t sequence = frame.timestamp / static_cast<int64_t>(kCodecFrameSamples);
        if (frame.timestamp < 0) --sequence;  // floor for timestamps before the first packet
        if (!jitter_.put(sequence, frame.data, frame.len)) discarded = true;
    }
    // Counted once per packet, however many of its frames were refused.
    if (discarded) ++stats_.rx_discarded;
    stats_.rx_payload_bytes += view.payload_len;
}

void Stream::receive_event(const RtpPacketView& view, std::vector<int>* digits) {
    DtmfEvent event;
    if (!decode_dtmf_event(view.payload, view.payload_len, &event)) return;
    // Every packet of one event carries the event's first timestamp; report it once.
    if (have_event_ && view.header.timestamp == last_event_timestamp_) return;
    have_event_ = true;
    // Only the last event's timestamp is kept, so a digit is reported on the first packet that
    // arrives for its event, not at the event's end.
    last_event_timestamp_ = view.header.timestamp;
    char digit = dtmf_digit_of_event(event.event);
    if (digit != '\0') digits->push_back(digit);
}

bool Stream::get_frame(int16_t* samples) {
    {
        std::lock_guard lock(receive_mutex_);
        // The lock guards only the direction check; when the stream is not receiving, samples is
        // left untouched and false is returned.
        if (!receives()) return false;
    }
    unsigned decoded = 0;
    unsigned concealed = 0;
    for (unsigned i = 0; i < kFramesPerPacket; ++i) {
        int16_t* out = samples + i * kCodecFrameSamples;
        // A received frame is decoded, a lost one is concealed by the codec, and silence fills in
        // when the buffer has nothing.
        switch (jitter_.get(&played_)) {
            case JitterBuffer::Result::Frame:
                codec_->decode(played_.data(), played_.size(), out);
                ++decoded;
                break;
            case JitterBuffer::Result::Missing:
                codec_->conceal(out);
                ++concealed;
                break;
            case JitterBuffer::Result::Empty:
                std::fill(out, out + kCodecFrameSamples, int16_t{0});
                break;
        }
    }
    std::lock_guard lock(receive_mutex_);
    stats_.rx_frames_decoded += decoded;
    stats_.rx_frames_concealed += concealed;
    // Returns false when every codec frame was silence from an empty buffer, even though samples
    // was filled with zeros.
    return decoded + concealed > 0;
}

StreamStats Stream::stats() const {
    // Takes both locks because the counters are split between them; the caller gets a copy.
    std::scoped_lock lock(send_mutex_, receive_mutex_);
    return stats_;
}

}  // namespace sua::media
