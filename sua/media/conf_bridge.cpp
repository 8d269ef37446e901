/*
 * Mixes mono audio among up to kMaxSlots slots once per frame time. Under the one mutex, tick()
 * first reads every in-use slot's source frame: slot 0 from the capture buffer, the others from
 * their PortAdapter. It applies each slot's rx gain and measures its rx level. Then, for each
 * in-use slot, it sums the frames of the slots listed in its sources, applies the tx gain,
 * measures the tx level, and hands the result to playback (slot 0) or to the adapter. in_use_
 * lists the used indices in ascending order, so a frame time skips free slots. After releasing the
 * lock, changes that may affect slot 0 call the device-use listener.
 */
#include "sua/media/conf_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sua/media/g711.h"

namespace sua::media {
namespace {

// Clamps before casting, so a gain-scaled sample saturates instead of going through an
// out-of-range float-to-int conversion; for example 20000 * 2.0f = 40000 gives 32767.
int16_t clip16(float value) {
    return static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
}

// Used for the 32-bit mix sum; three sources at 20000 sum to 60000, which gives 32767.
int16_t clip16(int32_t value) {
    return static_cast<int16_t>(std::clamp(value, int32_t{-32768}, int32_t{32767}));
}

// Every slot's level is taken every frame: summed in blocks of a fixed size, which the compiler
// vectorises.
constexpr unsigned kLevelBlock = 16;

// A 32-bit total cannot overflow: at most 16 * 32768 = 524288.
int32_t block_magnitude(const int16_t* samples) {
    int32_t total = 0;
    for (unsigned i = 0; i < kLevelBlock; ++i) total += std::abs(static_cast<int32_t>(samples[i]));
    return total;
}

}  // namespace

// Averages absolute sample values, whole blocks first and the remainder one by one; count 0
// returns 0 before any division. Since the average is never negative, the sign bit stays clear and
// the result lies in 0..127: an average of 0 gives 0, and 32767 gives 127.
unsigned signal_level_of(const int16_t* samples, unsigned count) {
    if (count == 0) return 0;
    long total = 0;
    unsigned i = 0;
    for (; i + kLevelBlock <= count; i += kLevelBlock) total += block_magnitude(samples + i);
    for (; i < count; ++i) total += std::abs(static_cast<int>(samples[i]));
    // abs(-32768) is 32768, so an all-minimum frame would average 32768; the cap keeps the value
    // within int16_t before the cast.
    long average = std::min(total / static_cast<long>(count), 32767L);
    // Companded like G.711 so that the level follows loudness; silence gives 0.
    return linear_to_ulaw(static_cast<int16_t>(average)) ^ 0xffu;
}

// An exact gain of 1.0 (the default level) skips the loop; the product is a float, so the float
// clip16 saturates it.
void apply_gain(int16_t* samples, unsigned count, float gain) {
    if (gain == 1.0f) return;
    for (unsigned i = 0; i < count; ++i) samples[i] = clip16(samples[i] * gain);
}

// Slot 0 is reserved for the sound device: it is marked used with a silent frame and is the first
// entry of in_use_. mix_ and mixed_ are scratch buffers of one frame each, reused for every sink.
ConfBridge::ConfBridge(unsigned clock_rate, unsigned frame_samples, unsigned quality)
    : clock_rate_(clock_rate), frame_samples_(frame_samples), quality_(quality), slots_(kMaxSlots),
      mix_(frame_samples), mixed_(frame_samples) {
    slots_[0].used = true;
    slots_[0].frame.assign(frame_samples, 0);
    in_use_.reserve(kMaxSlots);
    in_use_.push_back(0);
}

bool ConfBridge::valid(ConfSlot slot) const {
    return slot >= 0 && static_cast<unsigned>(slot) < kMaxSlots && slots_[slot].used;
}

// Ports that are null, have a zero rate or frame size, or are not mono are rejected before
// locking. The first free index from 1 up is reset to defaults (gains 1.0, no sources). Inserting
// at upper_bound keeps in_use_ ascending. The notify wakes wait_for_ports(). E_TOO_MANY means all
// slots 1..253 are taken.
Status ConfBridge::add_port(MediaPort* port, ConfSlot* slot, std::function<void()> on_idle) {
    if (!port || !slot || port->clock_rate() == 0 || port->samples_per_frame() == 0) return E_INVALID_ARG;
    if (port->channel_count() != 1) return E_NOT_SUPPORTED;
    std::lock_guard lock(mutex_);
    for (unsigned index = 1; index < kMaxSlots; ++index) {
        Slot& free_slot = slots_[index];
        if (free_slot.used) continue;
        free_slot = Slot{};
        free_slot.used = true;
        free_slot.adapter = std::make_unique<PortAdapter>(port, clock_rate_, frame_samples_, quality_);
        free_slot.on_idle = std::move(on_idle);
        free_slot.frame.assign(frame_samples_, 0);
        in_use_.insert(std::upper_bound(in_use_.begin(), in_use_.end(), index), index);
        *slot = static_cast<ConfSlot>(index);
        ports_added_.notify_all();
        return SUCCESS;
    }
    return E_TOO_MANY;
}

// Slot 0 cannot be removed. The index is erased from every in-use slot's source list before the
// slot is reset, so no sink keeps mixing a freed slot. The listener is told outside the lock on
// each successful removal.
Status ConfBridge::remove_port(ConfSlot slot) {
    {
        std::lock_guard lock(mutex_);
        if (!valid(slot) || slot == 0) return E_INVALID_ARG;
        const auto index = static_cast<unsigned>(slot);
        for (unsigned other : in_use_) std::erase(slots_[other].sources, index);
        std::erase(in_use_, index);
        slots_[index] = Slot{};
    }
    tell_device_use_listener();
    return SUCCESS;
}

// The lock is released before remove_port() locks it again, since std::mutex is not recursive. If
// several slots hold the port, the last one found is removed.
void ConfBridge::forget_port(const MediaPort* port) {
    ConfSlot holder = INVALID_ID;
    {
        std::lock_guard lock(mutex_);
        for (unsigned index : in_use_)
            if (index != 0 && slots_[index].adapter->port() == port) holder = static_cast<ConfSlot>(index);
    }
    if (holder != INVALID_ID) remove_port(holder);
}

// A connection that already exists returns SUCCESS without a second entry, so a source appears at
// most once per sink.
Status ConfBridge::connect(ConfSlot source, ConfSlot sink) {
    {
        std::lock_guard lock(mutex_);
        if (!valid(source) || !valid(sink)) return E_INVALID_ARG;
        std::vector<unsigned>& sources = slots_[sink].sources;
        if (std::find(sources.begin(), sources.end(), static_cast<unsigned>(source)) != sources.end()) return SUCCESS;
        sources.push_back(static_cast<unsigned>(source));
    }
    // Only connections that touch slot 0 can change device_in_use().
    if (source == 0 || sink == 0) tell_device_use_listener();
    return SUCCESS;
}

Status ConfBridge::disconnect(ConfSlot source, ConfSlot sink) {
    {
        std::lock_guard lock(mutex_);
        if (!valid(source) || !valid(sink)) return E_INVALID_ARG;
        // std::erase returns the number removed; 0 means no such connection.
        if (std::erase(slots_[sink].sources, static_cast<unsigned>(source)) == 0) return E_NOT_FOUND;
    }
    if (source == 0 || sink == 0) tell_device_use_listener();
    return SUCCESS;
}

// True when slot 0 has sources (playback is needed) or any in-use slot takes slot 0 as a source
// (capture is needed).
bool ConfBridge::device_in_use() const {
    std::lock_guard lock(mutex_);
    if (!slots_[0].sources.empty()) return true;
    return std::any_of(in_use_.begin(), in_use_.end(), [&](unsigned index) {
        const std::vector<unsigned>& sources = slots_[index].sources;
        return std::find(sources.begin(), sources.end(), 0u) != sources.end();
    });
}

void ConfBridge::set_device_use_listener(std::function<void()> listener) {
    // Written without the lock.
    device_use_listener_ = std::move(listener);
}

void ConfBridge::tell_device_use_listener() const {
    if (device_use_listener_) device_use_listener_();
}

Status ConfBridge::adjust_rx_level(ConfSlot slot, float level) {
    std::lock_guard lock(mutex_);
    // The negated comparison rejects NaN as well as negative levels.
    if (!valid(slot) || !(level >= 0.0f)) return E_INVALID_ARG;
    slots_[slot].rx_level = level;
    return SUCCESS;
}

Status ConfBridge::adjust_tx_level(ConfSlot slot, float level) {
    std::lock_guard lock(mutex_);
    if (!valid(slot) || !(level >= 0.0f)) return E_INVALID_ARG;
    slots_[slot].tx_level = level;
    return SUCCESS;
}

// Either output pointer may be null; the values are those measured by the last tick().
Status ConfBridge::signal_level(ConfSlot slot, unsigned* tx_level, unsigned* rx_level) const {
    std::lock_guard lock(mutex_);
    if (!valid(slot)) return E_INVALID_ARG;
    if (tx_level) *tx_level = slots_[slot].tx_signal;
    if (rx_level) *rx_level = slots_[slot].rx_signal;
    return SUCCESS;
}

// Every read finishes before any write, so each sink mixes frames of the same frame time whatever
// the slot order.
void ConfBridge::tick(const int16_t* capture, int16_t* playback) {
    std::lock_guard lock(mutex_);
    read_sources(capture);
    for (unsigned index : in_use_) write_sink(index, playback);
}

// Returns false at once when there is already a port or stop holds. The predicate is rechecked
// under the lock on every notify.
bool ConfBridge::wait_for_ports(const std::function<bool()>& stop) {
    std::unique_lock lock(mutex_);
    if (in_use_.size() > 1 || stop()) return false;
    ports_added_.wait(lock, [&] { return in_use_.size() > 1 || stop(); });
    return true;
}

void ConfBridge::wake_waiting_clock() {
    // Notifying under the lock keeps the wake from falling between the waiter's predicate check
    // and its sleep.
    std::lock_guard lock(mutex_);
    ports_added_.notify_all();
}

void ConfBridge::read_sources(const int16_t* capture) {
    for (unsigned index : in_use_) {
        Slot& slot = slots_[index];
        // Reset first, so a slot without a frame reports level 0.
        slot.rx_signal = 0;
        if (index == 0) {
            slot.has_frame = capture != nullptr;
            if (capture) std::copy_n(capture, frame_samples_, slot.frame.begin());
        } else {
            // Every port is read each frame time so that players and streams keep their pace.
            slot.has_frame = slot.adapter->get(slot.frame.data());
        }
        // Frameless slots get no gain or level, and mix_sources() skips them.
        if (!slot.has_frame) continue;
        apply_gain(slot.frame.data(), frame_samples_, slot.rx_level);
        slot.rx_signal = signal_level_of(slot.frame.data(), frame_samples_);
    }
}

// Leaves the sum of the sources' frames in mixed_. A single source, the usual case in a
// call, needs no sum and no clipping.
void ConfBridge::mix_sources(const std::vector<unsigned>& sources) {
    // A single source is copied, or replaced by silence when it has no frame; its samples are
    // already 16-bit, so nothing needs clipping.
    if (sources.size() == 1) {
        const Slot& source = slots_[sources.front()];
        if (source.has_frame) {
            std::copy(source.frame.begin(), source.frame.end(), mixed_.begin());
        } else {
            std::fill(mixed_.begin(), mixed_.end(), int16_t{0});
        }
        return;
    }
    // mix_ accumulates in 32 bits; two sources at 30000 reach 60000 before clip16 brings the
    // result to 32767.
    std::fill(mix_.begin(), mix_.end(), 0);
    for (unsigned source_index : sources) {
        const Slot& source = slots_[source_index];
        if (!source.has_frame) continue;
        for (unsigned i = 0; i < frame_samples_; ++i) mix_[i] += source.frame[i];
    }
    for (unsigned i = 0; i < frame_samples_; ++i) mixed_[i] = clip16(mix_[i]);
}

void ConfBridge::write_sink(unsigned index, int16_t* playback) {
    Slot& sink = slots_[index];
    sink.tx_signal = 0;
    // A sink with no sources reports tx level 0, and slot 0's playback gets silence. on_idle runs
    // with the bridge's mutex held, so it must not call locking bridge methods.
    if (sink.sources.empty()) {
        if (index == 0 && playback) std::fill_n(playback, frame_samples_, int16_t{0});
        if (sink.on_idle) sink.on_idle();
        return;
    }
    mix_sources(sink.sources);
    // Gain is applied to the mixed copy, so one sink's tx level never alters the frames other
    // sinks mix.
    apply_gain(mixed_.data(), frame_samples_, sink.tx_level);
    sink.tx_signal = signal_level_of(mixed_.data(), frame_samples_);
    if (index == 0) {
        if (playback) std::copy(mixed_.begin(), mixed_.end(), playback);
    } else {
        sink.adapter->put(mixed_.data());
    }
}

}  // namespace sua::media
