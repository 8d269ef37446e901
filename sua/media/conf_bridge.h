// The conference bridge: slots joined by one-way connections, mixed once per frame time.
// Slot 0 is the sound device: its source is the capture, its sink the playback. A frame
// time visits only the slots in use and mixes only the connections made, so an idle
// bridge costs next to nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "sua/media/port_adapter.h"
#include "sua/sua.h"

namespace sua::media {

class ConfBridge {
public:
    static constexpr unsigned kMaxSlots = 254;

    ConfBridge(unsigned clock_rate, unsigned frame_samples, unsigned quality);

    unsigned clock_rate() const { return clock_rate_; }
    unsigned frame_samples() const { return frame_samples_; }

    // on_idle runs in frame times when no source is connected to the port.
    Status add_port(MediaPort* port, ConfSlot* slot, std::function<void()> on_idle = {});
    Status remove_port(ConfSlot slot);
    // Takes the port out of whatever slot holds it (nothing when none does).
    void forget_port(const MediaPort* port);
    Status connect(ConfSlot source, ConfSlot sink);
    Status disconnect(ConfSlot source, ConfSlot sink);
    // Whether any connection starts or ends at slot 0, so that the sound device is needed.
    bool device_in_use() const;
    // Told, outside the bridge's lock, after a change that may have changed device_in_use().
    void set_device_use_listener(std::function<void()> listener);
    Status adjust_rx_level(ConfSlot slot, float level);
    Status adjust_tx_level(ConfSlot slot, float level);
    Status signal_level(ConfSlot slot, unsigned* tx_level, unsigned* rx_level) const;

    // One frame time. `capture` is slot 0's source (nullptr: silence); `playback` gets what
    // is mixed for slot 0.
    void tick(const int16_t* capture, int16_t* playback);

    // For a clock of its own: blocks while slot 0 is the only slot in use, as nothing then
    // needs frame times, until a port comes or `stop` holds (checked under the bridge's
    // lock, again at each wake_waiting_clock()). True when it had to wait.
    bool wait_for_ports(const std::function<bool()>& stop);
    void wake_waiting_clock();

private:
    struct Slot {
        bool used = false;
        std::unique_ptr<PortAdapter> adapter;  // none for slot 0
        std::function<void()> on_idle;
        std::vector<unsigned> sources;  // the slots that feed this one
        float rx_level = 1.0f;
        float tx_level = 1.0f;
        unsigned rx_signal = 0;
        unsigned tx_signal = 0;
        std::vector<int16_t> frame;  // this frame time's source frame
        bool has_frame = false;
    };
    bool valid(ConfSlot slot) const;
    void read_sources(const int16_t* capture);
    void mix_sources(const std::vector<unsigned>& sources);
    void write_sink(unsigned index, int16_t* playback);
    void tell_device_use_listener() const;

    unsigned clock_rate_;
    unsigned frame_samples_;
    unsigned quality_;
    mutable std::mutex mutex_;
    std::condition_variable ports_added_;
    std::vector<Slot> slots_;
    std::vector<unsigned> in_use_;  // indices of the used slots, ascending
    std::vector<int32_t> mix_;
    std::vector<int16_t> mixed_;
    std::function<void()> device_use_listener_;  // set before the bridge is shared
};

// Average magnitude of a frame as a level 0..255 (0 silence).
unsigned signal_level_of(const int16_t* samples, unsigned count);
// Multiplies by a gain and clips to 16 bits.
void apply_gain(int16_t* samples, unsigned count, float gain);

}  // namespace sua::media
