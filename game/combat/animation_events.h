// AnimationEvents: the reload-finished slot, on the player's animated object. The reload
// clip's animation event calls AnimationCall(), which runs whatever the one static slot holds:
// the weapon whose reload started last puts its ResetAmmo there and clears it when the
// magazine is full again. Registered as "AnimationEvents" (the Qv framework's animation-event
// record is "Qv.AnimationEvents").
#pragma once

#include "engine/core/callback_list.h"
#include "engine/core/component.h"

namespace game {

class AnimationEvents : public engine::Behaviour {
public:
    static engine::CallbackList AnimEvents;

    // Runs the slot if it is filled; nothing otherwise.
    void AnimationCall();
};

} // namespace game
