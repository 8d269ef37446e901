#include "sua/media/sound_plugins.h"

#include <alsa/asoundlib.h>

namespace sua::media {

void release_unused_sound_plugins() { snd_config_update_free_global(); }

}  // namespace sua::media
