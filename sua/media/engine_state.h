// What the media engine holds between init and shutdown, shared by the files that implement
// its public functions. Every access goes through engine_lock().
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "sua/media/codec_table.h"
#include "sua/media/conf_bridge.h"
#include "sua/media/media_engine.h"
#include "sua/media/rtp_receiver.h"
#include "sua/media/rtp_transport.h"
#include "sua/media/sound_device.h"
#include "sua/media/stream.h"
#include "sua/media/tone_generator.h"
#include "sua/media/wav_player.h"
#include "sua/media/wav_recorder.h"

namespace sua::media {

struct StreamRecord {
    std::shared_ptr<Stream> stream;
    unsigned transport_index = 0;
    ConfSlot slot = INVALID_ID;
};

template <typename Port>
struct PortRecord {
    std::unique_ptr<Port> port;
    ConfSlot slot = INVALID_ID;
};

struct EngineState {
    MediaConfig config;
    unsigned max_calls = 0;
    CodecTable codecs;
    std::unique_ptr<ConfBridge> bridge;
    std::unique_ptr<SoundDevice> device;
    int capture_dev = -1;
    int playback_dev = -1;
    bool null_device = false;
    bool started = false;
    RtpReceiver receiver;
    std::vector<std::unique_ptr<RtpTransport>> transports;
    std::string transport_addr;
    std::map<StreamId, StreamRecord> streams;
    StreamId next_stream = 0;
    std::map<PlayerId, PortRecord<WavPlayer>> players;
    PlayerId next_player = 0;
    std::map<RecorderId, PortRecord<WavRecorder>> recorders;
    RecorderId next_recorder = 0;
    std::set<MediaPort*> tone_generators;
};

std::unique_lock<std::mutex> engine_lock();
// nullptr unless initialised; only under engine_lock().
EngineState* engine_state();

}  // namespace sua::media
