// Beside a cut-scene player: binds the cut-scene's "Player" track to the live player's model
// and its "Camera" track to the camera rig's brain, then has the cut-scene manager play it.
// Authored events call Play().
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class TimelinePlayer;
}

namespace game {

class TimelineController : public engine::Behaviour {
public:
    bool SetPlayer = true; // bind the tracks before playing
    engine::Ref<engine::TimelinePlayer> m_Director;

    void Play();
    void PlayerSet();
};

} // namespace game
