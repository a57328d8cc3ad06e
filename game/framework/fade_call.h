// FadeCall: an authored fade of the controller scene's fade panel, with its mode, speed and
// wait set on the object.
#pragma once

#include "engine/core/component.h"
#include "game/framework/fading.h"

namespace game {

class FadeCall : public engine::Behaviour {
public:
    FadingMode Mode = FadingMode::FadeOut;
    float Speed = 1.0f;
    float wait = 1.0f;
    void Fade();
};

} // namespace game
