// Life cycle of the media engine and what the signalling half calls: codecs, transports,
// streams.
#include "sua/media/media_engine.h"

#include "sua/media/engine_state.h"
#include "sua/media/sound_system.h"

namespace sua::media {
namespace {

// g_engine_mutex guards g_engine and everything inside EngineState; engine_state() reads g_engine
// without locking, so every caller holds engine_lock() first.
std::mutex g_engine_mutex;
std::unique_ptr<EngineState> g_engine;

// The DTMF handler has its own mutex, apart from the engine lock, so a digit can be reported from
// the media thread without taking the engine lock.
std::mutex g_dtmf_mutex;
DtmfHandler g_dtmf_handler;

void report_digit(CallId call, int digit) {
    DtmfHandler handler;
    {
        std::lock_guard lock(g_dtmf_mutex);
        // The handler is copied under the lock and called after it is released, so a
        // set_dtmf_handler during the call cannot destroy the function while it runs, and a
        // handler that calls set_dtmf_handler does not block on g_dtmf_mutex.
        handler = g_dtmf_handler;
    }
    if (handler) handler(call, digit);
}

void destroy_streams(EngineState& engine) {
    // Each stream's transport is detached from the receiver before its bridge port goes, and the
    // map is cleared only after both, dropping the records' stream pointers.
    for (auto& [id, record] : engine.streams) {
        engine.receiver.detach(engine.transports[record.transport_index].get());
        engine.bridge->remove_port(record.slot);
    }
    engine.streams.clear();
}

// A device whose keeper is still inside a sound server that does not answer, with the bridge it
// reaches: the keeper ends whenever the server answers, if ever, so neither may go. Reachable
// from here for the rest of the process, and never destroyed, not even at exit.
void keep_for_process_life(std::unique_ptr<SoundDevice> device, std::unique_ptr<ConfBridge> bridge) {
    struct Kept {
        std::unique_ptr<SoundDevice> device;
        std::unique_ptr<ConfBridge> bridge;
    };
    // Allocated with new and never deleted, so no destructor runs for the kept devices and
    // bridges, not even for static objects at exit.
    static auto* kept = new std::vector<Kept>;
    kept->push_back({std::move(device), std::move(bridge)});
}

void destroy_ports(EngineState& engine) {
    // Each port leaves the bridge before its record is cleared, so the bridge no longer reads a
    // player or recorder once it is gone.
    for (auto& [id, record] : engine.players) engine.bridge->remove_port(record.slot);
    engine.players.clear();
    for (auto& [id, record] : engine.recorders) engine.bridge->remove_port(record.slot);
    engine.recorders.clear();
}

// Needs engine_lock() held; the pointer stays valid until that stream is erased from the map.
StreamRecord* find_stream(StreamId id) {
    EngineState* engine = engine_state();
    if (!engine) return nullptr;
    auto found = engine->streams.find(id);
    return found == engine->streams.end() ? nullptr : &found->second;
}

// Where RTCP reports go: as the peer's SDP said, else the port after RTP at its address.
std::optional<SocketAddress> rtcp_destination(const std::string& rtp_addr, unsigned rtp_port,
                                              const std::string& rtcp_addr, unsigned rtcp_port) {
    return make_socket_address(rtcp_addr.empty() ? rtp_addr : rtcp_addr,
                               rtcp_port != 0 ? rtcp_port : rtp_port + 1);
}

}  // namespace

// Returned as a unique_lock so the API functions in other files can hold it for their whole body.
std::unique_lock<std::mutex> engine_lock() { return std::unique_lock(g_engine_mutex); }

EngineState* engine_state() { return g_engine.get(); }

// A second init fails with E_INVALID_OP, and only mono is accepted.
Status init(const MediaConfig& cfg, unsigned max_calls) {
    auto lock = engine_lock();
    if (g_engine) return E_INVALID_OP;
    if (cfg.clock_rate == 0 || cfg.audio_frame_ptime == 0 || cfg.channel_count != 1) return E_INVALID_ARG;
    auto engine = std::make_unique<EngineState>();
    engine->config = cfg;
    engine->max_calls = max_calls;
    // For example 8000 Hz with 20 ms frames gives 160 samples per bridge frame.
    unsigned frame_samples = cfg.clock_rate * cfg.audio_frame_ptime / 1000;
    engine->bridge = std::make_unique<ConfBridge>(cfg.clock_rate, frame_samples, cfg.quality);
    // The bridge is built first because the device is given a reference to it.
    engine->device = std::make_unique<SoundDevice>(*engine->bridge, cfg.ec_tail_len);
    // g_engine is set only once the engine is fully built, so other calls never see a half-made
    // one.
    g_engine = std::move(engine);
    return SUCCESS;
}

Status start() {
    auto lock = engine_lock();
    if (!g_engine) return E_NOT_INITIALIZED;
    // Repeated calls return SUCCESS and do nothing; started is set before the device opens,
    // whatever open does.
    if (g_engine->started) return SUCCESS;
    g_engine->started = true;
    if (g_engine->null_device) {
        g_engine->device->open_null();
    } else {
        g_engine->device->open(g_engine->capture_dev, g_engine->playback_dev);
    }
    g_engine->receiver.start();
    return SUCCESS;
}

void shutdown() {
    std::unique_ptr<EngineState> engine;
    {
        // The engine is moved out under the lock and torn down after it is released, so concurrent
        // API calls find no engine and return early instead of using one being destroyed.
        auto lock = engine_lock();
        engine = std::move(g_engine);
    }
    if (!engine) return;
    // The device is closed first, then the receiver stopped, then streams, players, recorders and
    // tone generators are removed, so no thread is still feeding the bridge while its ports go.
    const bool device_closed = engine->device->close();
    engine->receiver.stop();
    destroy_streams(*engine);
    destroy_ports(*engine);
    for (MediaPort* port : engine->tone_generators) delete port;
    if (!device_closed) {
        // Only device and bridge are moved out; the rest of the engine, transports included, is
        // destroyed when `engine` leaves scope, and sound_system_stop is not called because the
        // stuck keeper still uses the sound system.
        keep_for_process_life(std::move(engine->device), std::move(engine->bridge));
        // The device's keeper holds the sound system while the server keeps it waiting.
        return;
    }
    // The engine, device included, is destroyed before the sound system stops.
    engine.reset();
    sound_system_stop();
}

bool is_initialized() {
    auto lock = engine_lock();
    return g_engine != nullptr;
}

std::vector<CodecDesc> enabled_codecs() {
    auto lock = engine_lock();
    // A copy, made under the lock; empty before init.
    return g_engine ? g_engine->codecs.enabled() : std::vector<CodecDesc>{};
}

unsigned transport_count() {
    auto lock = engine_lock();
    return g_engine ? static_cast<unsigned>(g_engine->transports.size()) : 0;
}

unsigned transport_rtp_port(unsigned index) {
    auto lock = engine_lock();
    // 0 both before init and for an index past the pool.
    if (!g_engine || index >= g_engine->transports.size()) return 0;
    return g_engine->transports[index]->rtp.local_port();
}

unsigned transport_rtcp_port(unsigned index) {
    auto lock = engine_lock();
    if (!g_engine || index >= g_engine->transports.size()) return 0;
    return g_engine->transports[index]->rtcp.local_port();
}

std::string transport_address() {
    auto lock = engine_lock();
    return g_engine ? g_engine->transport_addr : std::string{};
}

// Every check runs before anything is created, so a failed call changes no state and consumes no
// stream id.
Status stream_create(const StreamParams& params, StreamId* id) {
    auto lock = engine_lock();
    EngineState* engine = engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    if (params.transport_index >= engine->transports.size()) return E_NOT_FOUND;
    // One stream per transport pair, found by scanning every stream; stream_destroy frees the pair
    // again.
    for (const auto& [other_id, record] : engine->streams)
        if (record.transport_index == params.transport_index) return E_BUSY;
    auto codec = engine->codecs.find(params.encoding_name);
    if (!codec) return E_NOT_FOUND;
    auto remote = make_socket_address(params.remote_addr, params.remote_rtp_port);
    auto remote_rtcp = rtcp_destination(params.remote_addr, params.remote_rtp_port,
                                        params.remote_rtcp_addr, params.remote_rtcp_port);
    // Payload types must fit the 7-bit RTP field, 0 to 127; the event payload types are passed on
    // unchecked.
    if (!remote || !remote_rtcp || params.tx_payload_type < 0 || params.tx_payload_type > 127 || params.rx_payload_type < 0 ||
        params.rx_payload_type > 127)
        return E_INVALID_ARG;
    StreamConfig config;
    config.codec = codec->kind;
    config.red = codec->red;
    config.tx_payload_type = params.tx_payload_type;
    config.rx_payload_type = params.rx_payload_type;
    config.tx_event_payload_type = params.tx_event_payload_type;
    config.rx_event_payload_type = params.rx_event_payload_type;
    config.direction = params.direction;
    config.remote_rtp = *remote;
    config.remote_rtcp = *remote_rtcp;
    const RtpTransport* transport = engine->transports[params.transport_index].get();
    CallId call = params.call;
    auto stream = std::make_shared<Stream>(
        transport->rtp, config, [call](int digit) { report_digit(call, digit); }, &transport->rtcp);
    StreamRecord record{stream, params.transport_index, INVALID_ID};
    Stream* raw = stream.get();
    // The skip callback holds a raw pointer, kept alive by the record's shared_ptr until
    // stream_destroy or shutdown removes the port; if add_port fails the stream is dropped before
    // the receiver ever sees it.
    Status status = engine->bridge->add_port(raw, &record.slot, [raw] { raw->skip_frame(); });
    if (status != SUCCESS) return status;
    // The receiver is attached only after the bridge slot exists.
    engine->receiver.attach(transport, stream);
    *id = engine->next_stream++;
    engine->streams.emplace(*id, std::move(record));
    return SUCCESS;
}

ConfSlot stream_conf_slot(StreamId id) {
    auto lock = engine_lock();
    StreamRecord* record = find_stream(id);
    // INVALID_ID for an unknown stream.
    return record ? record->slot : INVALID_ID;
}

Status stream_set_direction(StreamId id, Direction direction) {
    auto lock = engine_lock();
    StreamRecord* record = find_stream(id);
    if (!record) return E_NOT_FOUND;
    record->stream->set_direction(direction);
    return SUCCESS;
}

Status stream_set_remote(StreamId id, const std::string& addr, unsigned rtp_port,
                         const std::string& rtcp_addr, unsigned rtcp_port) {
    auto lock = engine_lock();
    StreamRecord* record = find_stream(id);
    if (!record) return E_NOT_FOUND;
    auto remote = make_socket_address(addr, rtp_port);
    auto remote_rtcp = rtcp_destination(addr, rtp_port, rtcp_addr, rtcp_port);
    // Both addresses are checked before either is applied, so a bad RTCP address leaves the old
    // remote in place.
    if (!remote || !remote_rtcp) return E_INVALID_ARG;
    record->stream->set_remote(*remote, *remote_rtcp);
    return SUCCESS;
}

Status stream_dial_dtmf(StreamId id, const std::vector<uint8_t>& events) {
    auto lock = engine_lock();
    StreamRecord* record = find_stream(id);
    if (!record) return E_NOT_FOUND;
    return record->stream->dial_dtmf(events);
}

Status stream_destroy(StreamId id) {
    auto lock = engine_lock();
    EngineState* engine = engine_state();
    StreamRecord* record = find_stream(id);
    if (!record) return E_NOT_FOUND;
    // Same order as in shutdown: receiver, then bridge, then the record.
    engine->receiver.detach(engine->transports[record->transport_index].get());
    engine->bridge->remove_port(record->slot);
    engine->streams.erase(id);
    return SUCCESS;
}

void set_dtmf_handler(DtmfHandler handler) {
    std::lock_guard lock(g_dtmf_mutex);
    // Replaces the handler; a report_digit that already took its copy still calls the old one.
    g_dtmf_handler = std::move(handler);
}

}  // namespace sua::media

namespace sua {

Status media_transports_create(const TransportConfig& cfg) {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    // The pool is bound only once per engine; a second call fails with E_INVALID_OP.
    if (!engine->transports.empty()) return E_INVALID_OP;
    std::vector<std::unique_ptr<media::RtpTransport>> transports;
    // Binds max_calls pairs into a local vector, so a failure leaves the engine with no transports
    // at all.
    Status status = media::bind_rtp_transports(cfg.bound_addr, cfg.port, engine->max_calls, &transports);
    if (status != SUCCESS) return status;
    engine->transports = std::move(transports);
    engine->transport_addr = cfg.bound_addr;
    // Every pair is registered with the receiver, whether or not a stream uses it yet.
    for (const auto& transport : engine->transports) engine->receiver.add(transport.get());
    return SUCCESS;
}

Status codec_set_priority(const std::string& id_prefix, uint8_t priority) {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    return engine->codecs.set_priority(id_prefix, priority);
}

std::vector<CodecInfo> enum_codecs() {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    // Empty before init.
    return engine ? engine->codecs.list() : std::vector<CodecInfo>{};
}

}  // namespace sua
