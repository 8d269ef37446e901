#include "sua/engine.h"

#include <mutex>

#include "sua/log.h"
#include "sua/media/media_engine.h"
#include "sua/sip/cipher_attachment.h"
#include "sua/sip/endpoint.h"
#include "sua/sip/modules.h"

namespace sua {
namespace {

struct EngineState {
    std::mutex lock;  // orders the life-cycle calls; never held while the engine runs callbacks
    bool created = false;
    bool initialised = false;
    Config config;
};

EngineState& state() {
    static EngineState engine;
    return engine;
}

LogSettings log_settings_of(const LoggingConfig& cfg) {
    LogSettings settings;
    settings.level = static_cast<int>(cfg.level);
    settings.console_level = static_cast<int>(cfg.console_level);
    settings.filename = cfg.log_filename;
    return settings;
}

}  // namespace

const Config& engine_config() { return state().config; }

Status create() {
    EngineState& engine = state();
    std::lock_guard<std::mutex> hold(engine.lock);
    if (engine.created) return SUCCESS;
    engine.created = true;
    const int cipher_result = sip::cipher_init();
    perror("pjsua_core.c", "init korvan crypto return", cipher_result);
    return SUCCESS;
}

Status init(const Config* ua_cfg, const LoggingConfig* log_cfg, const MediaConfig* media_cfg) {
    EngineState& engine = state();
    std::lock_guard<std::mutex> hold(engine.lock);
    if (!engine.created) return E_NOT_INITIALIZED;
    if (engine.initialised) return E_INVALID_OP;
    Config config;
    config_default(&config);
    if (ua_cfg) config = *ua_cfg;
    LoggingConfig logging;
    if (log_cfg) logging = *log_cfg;
    MediaConfig media;
    if (media_cfg) media = *media_cfg;
    std::string refused;
    if (!configure_log(log_settings_of(logging), &refused))
        log_write(1, "pjsua_core.c", "Unable to create log file %s: %s", logging.log_filename.c_str(),
                  refused.c_str());
    sip::Endpoint& endpoint = sip::Endpoint::instance();
    const Status status = endpoint.init(sip::EndpointSettings{config.user_agent, logging.msg_logging});
    if (status != SUCCESS) return status;
    const Status media_status = media::init(media, config.max_calls);
    if (media_status != SUCCESS) {
        endpoint.shutdown();
        return media_status;
    }
    engine.config = config;
    sip::install_modules(endpoint, config);
    engine.initialised = true;
    return SUCCESS;
}

Status transport_create(TransportType type, const TransportConfig& cfg, TransportId* id) {
    if (type != TransportType::UDP) return E_NOT_SUPPORTED;
    sip::Endpoint& endpoint = sip::Endpoint::instance();
    Status status = E_NOT_INITIALIZED;
    endpoint.run_on_worker([&] { status = endpoint.open_transport(cfg); });
    if (status == SUCCESS && id) *id = 0;
    return status;
}

Status start() {
    EngineState& engine = state();
    std::lock_guard<std::mutex> hold(engine.lock);
    if (!engine.initialised) return E_NOT_INITIALIZED;
    const Status status = sip::Endpoint::instance().start();
    if (status != SUCCESS) return status;
    return media::start();
}

Status destroy() {
    EngineState& engine = state();
    std::lock_guard<std::mutex> hold(engine.lock);
    if (!engine.created) return SUCCESS;
    sip::Endpoint::instance().shutdown();
    media::shutdown();
    engine.config = Config{};
    engine.initialised = false;
    engine.created = false;
    reset_log();
    return SUCCESS;
}

void perror(const char* sender, const char* title, Status status) {
    log_write(1, sender, "%s: %s [status=%d]", title, status_text(status).c_str(), status);
}

unsigned transport_port() { return sip::Endpoint::instance().local_port(); }

}  // namespace sua
