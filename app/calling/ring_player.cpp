#include "app/calling/ring_player.h"

#include "app/calling/lines.h"
#include "app/phone_tables.h"
#include "platform/folders.h"
#include "sua/sua.h"

namespace app {

namespace {

bool CallRings(sua::CallId call) {
    sua::CallInfo info;
    if (call == -1 || sua::call_get_info(call, &info) != sua::SUCCESS) return false;
    return info.state == sua::INV_STATE_CALLING || info.state == sua::INV_STATE_INCOMING ||
           info.state == sua::INV_STATE_EARLY;
}

}  // namespace

std::string RingFilePath() { return platform::JoinPath(g_appDataDir, "zqm1.dat"); }

void StopRingPlayer() {
    if (g_ringPlayerId == -1) return;
    sua::conf_disconnect(sua::player_get_conf_port(g_ringPlayerId), sua::SOUND_DEVICE_SLOT);
    sua::player_destroy(g_ringPlayerId);
    g_ringPlayerId = -1;
}

void PlayRing(bool on) {
    StopRingPlayer();
    if (!on) return;
    sua::PlayerId player = -1;
    if (sua::player_create(RingFilePath(), 0, &player) != sua::SUCCESS) {
        sua::perror("sip_dial_process", "play ring file error!", 0);
        return;
    }
    g_ringPlayerId = player;
    sua::conf_connect(sua::player_get_conf_port(player), sua::SOUND_DEVICE_SLOT);
}

void StopRingUnlessCurrentLineRings() {
    if (!CallRings(CurrentLineCall())) StopRingPlayer();
}

}  // namespace app
