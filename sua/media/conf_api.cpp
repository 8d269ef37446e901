// The conference bridge functions of the engine API.
#include "sua/media/engine_state.h"

namespace sua {
namespace {

template <typename Action>
Status with_bridge(Action action) {
    auto lock = media::engine_lock();
    media::EngineState* engine = media::engine_state();
    if (!engine) return E_NOT_INITIALIZED;
    return action(*engine->bridge);
}

}  // namespace

Status conf_add_port(MediaPort* port, ConfSlot* slot) {
    return with_bridge([&](media::ConfBridge& bridge) { return bridge.add_port(port, slot); });
}

Status conf_remove_port(ConfSlot slot) {
    return with_bridge([&](media::ConfBridge& bridge) { return bridge.remove_port(slot); });
}

Status conf_connect(ConfSlot source, ConfSlot sink) {
    return with_bridge([&](media::ConfBridge& bridge) { return bridge.connect(source, sink); });
}

Status conf_disconnect(ConfSlot source, ConfSlot sink) {
    return with_bridge([&](media::ConfBridge& bridge) { return bridge.disconnect(source, sink); });
}

Status conf_adjust_rx_level(ConfSlot slot, float level) {
    return with_bridge([&](media::ConfBridge& bridge) { return bridge.adjust_rx_level(slot, level); });
}

Status conf_adjust_tx_level(ConfSlot slot, float level) {
    return with_bridge([&](media::ConfBridge& bridge) { return bridge.adjust_tx_level(slot, level); });
}

Status conf_get_signal_level(ConfSlot slot, unsigned* tx_level, unsigned* rx_level) {
    return with_bridge([&](media::ConfBridge& bridge) { return bridge.signal_level(slot, tx_level, rx_level); });
}

}  // namespace sua
