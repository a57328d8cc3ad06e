// Camera shake. An impulse source sends impulses; each impulse moves the live camera along its
// velocity in a decaying oscillation: it rises over the attack time, holds for the sustain
// time and dies away over the decay time, after which it is gone and the camera is back at
// its unshaken pose. Impulses run on game time, so a time scale of 0 holds them.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {

struct CameraImpulse {
    double startTime = 0;    // game time
    Vec3 velocity{0.0f};     // direction and size of the largest displacement
    float frequency = 12.0f; // oscillations per second
    float attackTime = 0.0f;
    float sustainTime = 0.2f;
    float decayTime = 0.7f;

    double endTime() const { return startTime + attackTime + sustainTime + decayTime; }
    // 0..1: the size of the shake at this time, before the oscillation.
    float envelopeAt(double time) const;
    Vec3 displacementAt(double time) const;
};

class ImpulseSource : public Behaviour {
public:
    Vec3 defaultVelocity{0.0f, -1.0f, 0.0f};
    float amplitudeGain = 1.0f; // multiplies every impulse
    float frequency = 12.0f;
    float attackTime = 0.0f;
    float sustainTime = 0.2f;
    float decayTime = 0.7f;

    // An impulse of the default velocity at strength 1.
    void generateImpulse();
    // An impulse of the default velocity scaled by force.
    void generateImpulseWithForce(float force);
    void generateImpulseWithVelocity(Vec3 velocity);
};

} // namespace engine
