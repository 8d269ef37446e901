// The sound device functions of the engine API.
#include <algorithm>

#include "sua/media/engine_state.h"
#include "sua/media/sound_system.h"

namespace sua {
namespace {

bool has_direction(const std::vector<SndDevInfo>& devices, int dev, bool input) {
    if (dev == -1) return true;
    if (dev < 0 || static_cast<size_t>(dev) >= devices.size()) return false;
    return (input ? devices[dev].input_count : devices[dev].output_count) > 0;
}

}  // namespace

Status enum_snd_devs(SndDevInfo info[], unsigned* count) {
    if (!info || !count) return E_INVALID_ARG;
    if (!media::is_initialized()) return E_NOT_INITIALIZED;
    const std::vector<SndDevInfo> devices = media::list_sound_devices().devices;
    unsigned listed = std::min<unsigned>(*count, static_cast<unsigned>(devices.size()));
    std::copy_n(devices.begin(), listed, info);
    *count = listed;
    return SUCCESS;
}

Status set_snd_dev(int capture_dev, int playback_dev) {
    const std::vector<SndDevInfo> devices = media::last_sound_device_listing().devices;
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    if (!has_direction(devices, capture_dev, true) || !has_direction(devices, playback_dev, false))
        return E_INVALID_ARG;
    engine->capture_dev = capture_dev;
    engine->playback_dev = playback_dev;
    engine->null_device = false;
    if (engine->started) engine->device->open(capture_dev, playback_dev);
    return SUCCESS;
}

Status get_snd_dev(int* capture_dev, int* playback_dev) {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    const media::SoundDevice::InUse in_use = engine->device->in_use();
    if (capture_dev) *capture_dev = in_use.capture;
    if (playback_dev) *playback_dev = in_use.playback;
    return SUCCESS;
}

Status hold_snd_dev(bool held) {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    engine->device->hold(held);
    return SUCCESS;
}

Status set_null_snd_dev() {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    engine->null_device = true;
    if (engine->started) engine->device->open_null();
    return SUCCESS;
}

}  // namespace sua
