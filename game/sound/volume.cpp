/*
 * Switches all sound on or off through the listener's volume and remembers the choice in the
 * "Volume" preference. That value is a mute flag, not a level: 0 means audible, anything else
 * means muted.
 */
#include "game/sound/volume.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/reflect/reflect.h"

namespace game {

using namespace engine;

void Volume::start() {
    AutoVolumeDetect();
    Log::info(std::to_string(Prefs::getInt("Volume", 0)));
}

void Volume::AutoVolumeDetect() {
    // The default of 0 makes the game audible when nothing has been stored yet.
    const bool muted = Prefs::getInt("Volume", 0) != 0;
    AudioListener::setVolume(muted ? 0.0f : 1.0f);
    if (GameObject* on = OnBtn.get())
        on->setActive(!muted);
    if (GameObject* off = OffBtn.get())
        off->setActive(muted);
}

// Leaves OnBtn and OffBtn as they are; only AutoVolumeDetect matches them to the stored flag.
void Volume::VolumeOn() {
    AudioListener::setVolume(1.0f);
    Prefs::setInt("Volume", 0);
}

void Volume::VolumeOff() {
    Prefs::setInt("Volume", 1);
    AudioListener::setVolume(0.0f);
}

KARVOSSA_REFLECT(Volume) {
    reflect::Class<Volume>("Volume")
        .base<Behaviour>()
        .field("OnBtn", &Volume::OnBtn)
        .field("OffBtn", &Volume::OffBtn)
        .op("VolumeOn", &Volume::VolumeOn)
        .op("VolumeOff", &Volume::VolumeOff)
        .op("AutoVolumeDetect", &Volume::AutoVolumeDetect);
}

} // namespace game
