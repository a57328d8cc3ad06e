/*
 * Turns a request for a shake into a CameraImpulse and computes the displacement of that impulse
 * at a given time. The three generate methods end in generateImpulseWithVelocity, which copies the
 * source's settings, stamps the current game time and hands the result to the camera system. From
 * then on the impulse is independent of its source, so later changes to the source affect new
 * impulses alone.
 */
#include "engine/camera/impulse_source.h"

#include "engine/camera/camera_system.h"
#include "engine/core/engine.h"
#include "engine/reflect/reflect.h"

#include <cmath>

namespace engine {

float CameraImpulse::envelopeAt(double time) const {
    const double t = time - startTime;
    if (t < 0.0)
        return 0.0f;
    // An attack time of 0 never enters this branch, which also keeps the division away from zero.
    if (t < attackTime)
        return smoothStep(0.0f, 1.0f, static_cast<float>(t / attackTime));
    const double held = t - attackTime;
    if (held <= sustainTime)
        return 1.0f;
    const double decaying = held - sustainTime;
    if (!(decayTime > 0.0f) || decaying >= decayTime)
        return 0.0f;
    // The squared fall is quick at first and then eases out: with a decay of 0.7, 0.35 seconds
    // into it u is 0.5 and the envelope 0.25.
    const float u = 1.0f - static_cast<float>(decaying / decayTime);
    return u * u;
}

Vec3 CameraImpulse::displacementAt(double time) const {
    const float env = envelopeAt(time);
    if (env <= 0.0f)
        return vec3::zero;
    const double t = time - startTime;
    // Starts with a full kick along the velocity, then swings back and forth.
    const float wave = static_cast<float>(std::cos(2.0 * 3.14159265358979323846 * frequency * t));
    return velocity * (env * wave);
}

void ImpulseSource::generateImpulse() {
    generateImpulseWithVelocity(defaultVelocity);
}

void ImpulseSource::generateImpulseWithForce(float force) {
    generateImpulseWithVelocity(defaultVelocity * force);
}

void ImpulseSource::generateImpulseWithVelocity(Vec3 velocity) {
    if (!attached() || !isFinite(velocity))
        return;
    Engine& engine = gameObject().engine();
    CameraImpulse impulse;
    impulse.startTime = engine.time().time;
    impulse.velocity = velocity * amplitudeGain;
    // fmax returns the other argument when one is NaN, so both negative and NaN settings become 0.
    impulse.frequency = std::fmax(frequency, 0.0f);
    impulse.attackTime = std::fmax(attackTime, 0.0f);
    impulse.sustainTime = std::fmax(sustainTime, 0.0f);
    impulse.decayTime = std::fmax(decayTime, 0.0f);
    engine.subsystem<CameraSystem>().addImpulse(impulse);
}

KARVOSSA_REFLECT(ImpulseSource) {
    reflect::Class<ImpulseSource>("ImpulseSource")
        .base<Behaviour>()
        .field("defaultVelocity", &ImpulseSource::defaultVelocity)
        .field("amplitudeGain", &ImpulseSource::amplitudeGain)
        .field("frequency", &ImpulseSource::frequency)
        .field("attackTime", &ImpulseSource::attackTime)
        .field("sustainTime", &ImpulseSource::sustainTime)
        .field("decayTime", &ImpulseSource::decayTime)
        .op("generateImpulse", &ImpulseSource::generateImpulse)
        .op("generateImpulseWithForce", &ImpulseSource::generateImpulseWithForce);
}

} // namespace engine
