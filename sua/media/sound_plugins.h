// ALSA keeps every plugin it loaded while the sound library listed the devices (the a52 encoder
// alone brings a video codec library and its dependencies, ~10 MiB resident) until its
// configuration is dropped. Opening a device loads again only what that device uses.
#pragma once

namespace sua::media {

// Drops ALSA's global configuration and unloads the plugins no open device holds. Call only
// while no other thread is in ALSA.
void release_unused_sound_plugins();

}  // namespace sua::media
