// Tone generator, WAV player and recorder functions of the engine API.
#include "sua/media/engine_state.h"

namespace sua {
namespace {

media::ToneGenerator* find_tone_generator(media::EngineState& engine, MediaPort* port) {
    // Membership in the engine's set decides the cast, so a pointer not made by tonegen_create, or
    // already destroyed, gives nullptr.
    return engine.tone_generators.count(port) ? static_cast<media::ToneGenerator*>(port) : nullptr;
}

template <typename Action>
Status with_tone_generator(MediaPort* port, Action action) {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    media::ToneGenerator* tones = find_tone_generator(*engine, port);
    if (!tones) return E_INVALID_ARG;
    return action(*tones);
}

// Puts a file player or recorder into the bridge and keeps it under the next id of its kind.
template <typename Port, typename Id>
Status keep_in_bridge(media::EngineState& engine, std::unique_ptr<Port> port,
                      std::map<Id, media::PortRecord<Port>>& kept, Id& next_id, Id* id) {
    ConfSlot slot = INVALID_ID;
    // On failure the port is destroyed on return and no id is used up.
    const Status status = engine.bridge->add_port(port.get(), &slot);
    if (status != SUCCESS) return status;
    *id = next_id++;
    kept[*id] = {std::move(port), slot};
    return SUCCESS;
}

// The bridge slot of a kept player or recorder; INVALID_ID when there is none.
template <typename Kept>
ConfSlot kept_slot(Kept media::EngineState::*kept, typename Kept::key_type id) {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return INVALID_ID;
    const Kept& ports = engine->*kept;
    auto found = ports.find(id);
    return found == ports.end() ? INVALID_ID : found->second.slot;
}

// Takes a kept player or recorder out of the bridge and closes it.
template <typename Kept>
Status destroy_kept(Kept media::EngineState::*kept, typename Kept::key_type id) {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    Kept& ports = engine->*kept;
    auto found = ports.find(id);
    if (found == ports.end()) return E_NOT_FOUND;
    // The port leaves the bridge before its record is erased, so it is not read once it is
    // destroyed.
    engine->bridge->remove_port(found->second.slot);
    ports.erase(found);
    return SUCCESS;
}

}  // namespace

Status tonegen_create(unsigned clock_rate, unsigned channel_count, unsigned samples_per_frame,
                      unsigned bits_per_sample, unsigned options, MediaPort** port) {
    // Arguments are checked before the engine lock is taken; only mono 16-bit generators can be
    // made.
    if (!port || clock_rate == 0 || samples_per_frame == 0) return E_INVALID_ARG;
    if (channel_count != 1 || bits_per_sample != 16) return E_NOT_SUPPORTED;
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    // Not added to the bridge here; the engine's set owns it until port_destroy or shutdown
    // deletes it.
    auto* tones = new media::ToneGenerator(clock_rate, samples_per_frame);
    engine->tone_generators.insert(tones);
    *port = tones;
    return SUCCESS;
}

Status tonegen_play_digits(MediaPort* tonegen, const ToneDigit digits[], unsigned count, unsigned options) {
    if (!digits && count > 0) return E_INVALID_ARG;
    return with_tone_generator(tonegen, [&](media::ToneGenerator& tones) { return tones.play_digits(digits, count); });
}

Status tonegen_stop(MediaPort* tonegen) {
    return with_tone_generator(tonegen, [](media::ToneGenerator& tones) {
        tones.stop();
        return SUCCESS;
    });
}

// Also false before init or for an unknown generator, since the lambda then never runs.
bool tonegen_is_busy(MediaPort* tonegen) {
    bool busy = false;
    with_tone_generator(tonegen, [&](media::ToneGenerator& tones) {
        busy = tones.busy();
        return SUCCESS;
    });
    return busy;
}

Status port_destroy(MediaPort* port) {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    // Only tone generators can be destroyed this way; any other port gives E_INVALID_ARG and is
    // left alone.
    if (!find_tone_generator(*engine, port)) return E_INVALID_ARG;
    // A port still in the bridge would be read after it is gone.
    engine->bridge->forget_port(port);
    engine->tone_generators.erase(port);
    delete port;
    return SUCCESS;
}

Status player_create(const std::string& filename, unsigned options, PlayerId* id) {
    if (!id) return E_INVALID_ARG;
    std::unique_ptr<media::WavPlayer> player;
    // The file is opened before the engine lock is taken, so opening it does not hold up other
    // engine calls; without an engine the player is destroyed on return.
    Status status = media::WavPlayer::open(filename, &player);
    if (status != SUCCESS) return status;
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    return keep_in_bridge(*engine, std::move(player), engine->players, engine->next_player, id);
}

ConfSlot player_get_conf_port(PlayerId id) { return kept_slot(&media::EngineState::players, id); }

Status player_destroy(PlayerId id) { return destroy_kept(&media::EngineState::players, id); }

Status recorder_create(const std::string& filename, unsigned enc_type, void* enc_param, long max_size,
                       unsigned options, RecorderId* id) {
    // Only enc_type 0 is accepted.
    if (!id) return E_INVALID_ARG;
    if (enc_type != 0) return E_NOT_SUPPORTED;
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    std::unique_ptr<media::WavRecorder> recorder;
    // Created under the lock because the recorder takes the bridge's clock rate and frame size.
    Status status = media::WavRecorder::create(filename, engine->bridge->clock_rate(),
                                               engine->bridge->frame_samples(), max_size, &recorder);
    if (status != SUCCESS) return status;
    return keep_in_bridge(*engine, std::move(recorder), engine->recorders, engine->next_recorder, id);
}

ConfSlot recorder_get_conf_port(RecorderId id) { return kept_slot(&media::EngineState::recorders, id); }

Status recorder_destroy(RecorderId id) { return destroy_kept(&media::EngineState::recorders, id); }

}  // namespace sua
