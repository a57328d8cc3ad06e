// CarExplosion: the blast of a car going up, on the explosion effect's template (spawned as
// CarkillParticlesScriptable.ExplodeParticles). Its fireball and smoke are particle effects of
// the template and its sound the template's audio source; this pushes what stands around.
//
// On its first frame (once the effect hangs on the wreck) every dynamic body within `Radius`
// gets a push away from the blast and a little up: an impulse of `Impulse` newton-seconds at the
// centre falling off linearly to nothing at `Radius`, but never more than `MaxSpeedChange` m/s
// for a light body. The wreck the effect is attached to is left alone: its own kick is the
// destroyed car's. The blast damages nothing. The effect goes `Lifetime` seconds later (with
// the wreck, if that goes first).
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace game {

class CarExplosion : public engine::Behaviour {
public:
    float Radius = 9.0f;
    float Impulse = 9000.0f;     // newton-seconds at the centre
    float MaxSpeedChange = 7.0f; // m/s
    float Lift = 0.35f;          // share of the push turned upwards
    int Layers = ~0;             // which layers' bodies are pushed
    float Lifetime = 8.0f;       // seconds until the effect removes itself (0: never)

    // The push one body at `distance` from the centre would get, in m/s, for its mass.
    float speedChangeAt(float distance, float mass) const;
    int pushedBodies() const { return pushed_; }

    void start() override;

private:
    int pushed_ = 0;
};

} // namespace game
