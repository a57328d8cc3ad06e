/*
 * Runs a particle emitter: its playback state, the birth of particles and their motion until they
 * expire. While enabled, the effect is registered with the ParticleSimulation subsystem, whose
 * random generator it draws from. Each simulate() call first ages and moves the particles already
 * alive, then advances the emission clock and spawns new ones, and finally checks whether the stop
 * action is due. Timed emission, bursts and manual emission all end in spawnOne(), which enforces
 * the particle limit. Authored numbers are cleaned where they are used, so fields may change while
 * the effect plays.
 */
#include "engine/fx/particle_effect.h"

#include "engine/core/engine.h"
#include "engine/fx/particle_simulation.h"
#include "engine/reflect/reflect.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
// A hard ceiling whatever maxParticles says, so a typo cannot eat the memory.
constexpr int kParticleCeiling = 100000;

// Accepts a range with its ends swapped. A range of zero width returns its value without drawing
// from the generator.
float pick(const ParticleRange& r, Random& rng) {
    const float lo = std::min(r.min, r.max);
    const float hi = std::max(r.min, r.max);
    return lo == hi ? lo : rng.range(lo, hi);
}

// Straight lines between keys of (time, size), which must be in ascending time; outside them the
// end values hold. With keys (0, 1) and (1, 0), t = 0.25 gives 1 + (0 - 1) * 0.25 = 0.75. Two keys
// at the same time make a jump: the first applies up to and including that time, the second after
// it.
float sizeAt(const std::vector<Vec2>& keys, float t) {
    if (keys.empty())
        return 1.0f;
    if (t <= keys.front().x)
        return keys.front().y;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const Vec2 a = keys[i - 1];
        const Vec2 b = keys[i];
        if (t <= b.x) {
            const float span = b.x - a.x;
            return span > 0.0f ? a.y + (b.y - a.y) * (t - a.x) / span : b.y;
        }
    }
    return keys.back().y;
}

// The same interpolation as sizeAt(). Without keys the result is white, which leaves the start
// colour unchanged in multiply().
Color colorAt(const std::vector<ParticleColorKey>& keys, float t) {
    if (keys.empty())
        return Color::white();
    if (t <= keys.front().time)
        return keys.front().color;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const ParticleColorKey& a = keys[i - 1];
        const ParticleColorKey& b = keys[i];
        if (t <= b.time) {
            const float span = b.time - a.time;
            return span > 0.0f ? lerp(a.color, b.color, (t - a.time) / span) : b.color;
        }
    }
    return keys.back().color;
}

Color multiply(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Has to run before any clamp: std::max(NaN, 0.0f) returns NaN, so clamping alone would let it
// through.
float sane(float v, float fallback) {
    return isFinite(v) ? v : fallback;
}

} // namespace

// Starts each enabled effect found in the hierarchy. One that is already playing is skipped, so
// its clock does not restart. Particles left from an earlier run are kept.
void ParticleEffect::play() {
    if (!attached())
        return;
    for (ParticleEffect* e : gameObject().getComponentsInChildren<ParticleEffect>()) {
        if (!e->isActiveAndEnabled() || e->rt_.playing)
            continue;
        e->rt_.playing = true;
        e->rt_.played = true;
        e->rt_.time = 0.0f;
        e->rt_.delay = std::max(sane(e->startDelay, 0.0f), 0.0f);
        e->rt_.emitCarry = 0.0f;
    }
}

// Ends emission only: live particles fly on until they expire, and since played stays set, the
// stop action follows once the effect is no longer alive. Unlike play(), this does not skip
// disabled effects.
void ParticleEffect::stop() {
    if (!attached())
        return;
    for (ParticleEffect* e : gameObject().getComponentsInChildren<ParticleEffect>(true))
        e->rt_.playing = false;
}

// Drops the particles of this effect alone and leaves playback running, so emission goes on.
void ParticleEffect::clear() {
    rt_.particles.clear();
}

// Works without play(). It does not set played, so particles emitted this way do not bring on the
// stop action by themselves.
void ParticleEffect::emit(int count) {
    if (count > 0 && isActiveAndEnabled())
        spawn(count);
}

void ParticleEffect::emitOne(const ParticleEmitParams& params) {
    if (isActiveAndEnabled())
        spawnOne(&params);
}

// Local particles are rotated and moved with the object but not scaled, matching how spawnOne()
// places them.
Vec3 ParticleEffect::worldPosition(const Particle& p) const {
    if (simulationSpace == ParticleSpace::World)
        return p.position;
    return transform().position() + transform().rotation() * p.position;
}

void ParticleEffect::spawn(int count) {
    for (int i = 0; i < count; ++i) {
        const std::size_t before = rt_.particles.size();
        spawnOne(nullptr);
        // An unchanged count means the limit was reached, so the remaining attempts would fail
        // too.
        if (rt_.particles.size() == before)
            return; // full
    }
}

void ParticleEffect::spawnOne(const ParticleEmitParams* params) {
    // A negative maxParticles becomes 0, which lets nothing spawn.
    const int cap = std::clamp(maxParticles, 0, kParticleCeiling);
    if (static_cast<int>(rt_.particles.size()) >= cap)
        return;
    Random& rng = gameObject().engine().subsystem<ParticleSimulation>().random();

    // Where the shape puts the particle and where it flies, in the effect's own frame.
    Vec3 offset{0.0f};
    // Box keeps this direction; the other shapes replace it.
    Vec3 dir = vec3::forward;
    const float radius = std::max(sane(shapeRadius, 0.0f), 0.0f);
    switch (shape) {
    case ParticleShape::Point:
        dir = rng.onUnitSphere();
        break;
    case ParticleShape::Sphere:
        offset = rng.insideUnitSphere() * radius;
        // Particles fly outwards from the centre. One born almost exactly there has no outward
        // direction and gets a random one, which also covers a radius of 0.
        dir = glm::length(offset) > 1e-6f ? offset / glm::length(offset) : rng.onUnitSphere();
        break;
    case ParticleShape::Hemisphere: {
        offset = rng.insideUnitSphere() * radius;
        // Folds the rear half of the sphere onto the front, so every offset has z >= 0.
        offset.z = std::fabs(offset.z);
        dir = glm::length(offset) > 1e-6f ? offset / glm::length(offset) : vec3::forward;
        break;
    }
    case ParticleShape::Cone: {
        const Vec2 disc = rng.insideUnitCircle();
        offset = Vec3(disc.x * radius, disc.y * radius, 0.0f);
        // Particles at the rim leave at the full cone angle, those at the centre straight out.
        const float spread = std::tan(clamp(sane(shapeAngle, 0.0f), 0.0f, 89.0f) * kDeg2Rad);
        // At a 45 degree angle spread is 1: a particle at the rim, disc (1, 0), leaves along (1,
        // 0, 1), while one halfway out leaves along (0.5, 0, 1), about 27 degrees off the axis.
        dir = normalizeSafe(Vec3(disc.x * spread, disc.y * spread, 1.0f));
        break;
    }
    case ParticleShape::Box:
        offset = Vec3(rng.range(-0.5f, 0.5f) * boxSize.x, rng.range(-0.5f, 0.5f) * boxSize.y,
                      rng.range(-0.5f, 0.5f) * boxSize.z);
        break;
    }

    Particle p;
    // The lower limit keeps the division by lifetime in simulate() away from zero.
    p.lifetime = std::max(sane(pick(startLifetime, rng), 1.0f), 1e-3f);
    const float speed = sane(pick(startSpeed, rng), 0.0f);
    p.startSize = std::max(sane(pick(startSize, rng), 1.0f), 0.0f);
    p.rotation = Vec3(0.0f, 0.0f, sane(pick(startRotation, rng), 0.0f));
    p.startColor = startColor;

    const bool world = simulationSpace == ParticleSpace::World;
    const Transform& t = transform();
    // In world space the effect's pose is applied once, at birth, so moving the effect later
    // leaves the particle behind. In local space the raw offset is stored and follows the effect.
    p.position = world ? t.position() + t.rotation() * offset : offset;
    p.velocity = (world ? t.rotation() * dir : dir) * speed;

    // Overrides replace the picked values one by one, and a non-finite one leaves the picked value
    // in place. Position and velocity are given in world space, so a local effect first turns them
    // into its own frame.
    if (params) {
        if (params->position && isFinite(*params->position))
            p.position =
                world ? *params->position : inverse(t.rotation()) * (*params->position - t.position());
        if (params->velocity && isFinite(*params->velocity))
            p.velocity = world ? *params->velocity : inverse(t.rotation()) * *params->velocity;
        if (params->rotation3D && isFinite(*params->rotation3D))
            p.rotation = *params->rotation3D;
        if (params->size)
            p.startSize = std::max(sane(*params->size, p.startSize), 0.0f);
        if (params->color)
            p.startColor = *params->color;
        if (params->lifetime)
            p.lifetime = std::max(sane(*params->lifetime, p.lifetime), 1e-3f);
    }
    // Evaluated after the overrides, at life 0, so a newborn particle has its proper size and
    // colour before its first step.
    p.size = p.startSize * sizeAt(sizeOverLifetime, 0.0f);
    p.color = multiply(p.startColor, colorAt(colorOverLifetime, 0.0f));
    rt_.particles.push_back(p);
}

// Because motion comes before emission, particles born in this call are not aged until the next
// one. A negative or non-finite step counts as 0.
void ParticleEffect::simulate(float deltaTime) {
    const float dt = isFinite(deltaTime) && deltaTime > 0.0f ? deltaTime : 0.0f;

    if (dt > 0.0f && !rt_.particles.empty()) {
        // This is already the change in velocity for the step: a modifier of 1 and a dt of 0.1
        // give y = -0.981.
        Vec3 gravity = Vec3(0.0f, -kGravity * sane(gravityModifier, 0.0f), 0.0f) * dt;
        // Local velocities are in the effect's frame, so world down is turned into it; otherwise
        // particles of a tilted effect would fall sideways.
        if (simulationSpace == ParticleSpace::Local)
            gravity = inverse(transform().rotation()) * gravity;
        auto& ps = rt_.particles;
        for (std::size_t i = 0; i < ps.size();) {
            Particle& p = ps[i];
            p.age += dt;
            if (p.age >= p.lifetime) {
                // The last particle fills the gap and i stays put, so the moved one is still
                // stepped in this pass. Removal is cheap, but the order of particles is not kept.
                p = ps.back();
                ps.pop_back();
                continue;
            }
            p.velocity += gravity;
            p.position += p.velocity * dt;
            const float life = p.age / p.lifetime;
            p.size = p.startSize * sizeAt(sizeOverLifetime, life);
            p.color = multiply(p.startColor, colorAt(colorOverLifetime, life));
            ++i;
        }
    }

    if (rt_.playing) {
        float step = dt;
        if (rt_.delay > 0.0f) {
            rt_.delay -= step;
            // What remains of the step after the delay goes to emission: a delay of 0.3 and a step
            // of 0.5 leave 0.2.
            step = rt_.delay > 0.0f ? 0.0f : -rt_.delay;
            rt_.delay = std::max(rt_.delay, 0.0f);
        }
        // The minimum length makes every cycle use up some time. The loop below runs at most 16
        // cycles per call and drops the time left after that.
        const float length = std::max(sane(duration, 0.0f), 0.01f);
        const float rate = std::max(sane(emissionRate, 0.0f), 0.0f);
        // A long frame may run through several cycles of a looping effect; each cycle's bursts
        // and emission are done in turn.
        for (int guard = 0; guard < 16 && rt_.playing && step > 0.0f; ++guard) {
            const float from = rt_.time;
            // A step never crosses the end of a cycle; the rest is handled by the next turn of the
            // loop.
            const float to = std::min(from + step, length);
            const float used = to - from;
            for (const ParticleBurst& b : bursts) {
                // Each step covers [from, to); the last step of a cycle includes its end.
                const bool due = b.time >= from && (b.time < to || (to >= length && b.time <= length));
                if (due)
                    spawn(std::max(b.count, 0));
            }
            // Carries the fraction of a particle over to later steps. At 25 per second and steps
            // of 0.1, the first adds 2.5 and spawns 2, and the next reaches 3.0 and spawns 3.
            rt_.emitCarry += rate * used;
            const int n = static_cast<int>(rt_.emitCarry);
            rt_.emitCarry -= static_cast<float>(n);
            spawn(n);
            rt_.time = to;
            step -= used;
            if (rt_.time >= length) {
                if (looping) {
                    // Only the clock rewinds; emitCarry is kept, so the rate stays even across
                    // cycles.
                    rt_.time = 0.0f;
                } else {
                    rt_.playing = false;
                }
            }
        }
    }
    finishIfDone();
}

// Waits for a started effect to be no longer alive. The played flag is dropped before the action,
// so the action runs once per play().
void ParticleEffect::finishIfDone() {
    if (!rt_.played || isAlive())
        return;
    rt_.played = false;
    switch (stopAction) {
    case ParticleStopAction::None:
        break;
    case ParticleStopAction::Disable:
        gameObject().setActive(false);
        break;
    case ParticleStopAction::Destroy:
        gameObject().engine().destroy(&gameObject());
        break;
    }
}

void ParticleEffect::onEnable() {
    gameObject().engine().subsystem<ParticleSimulation>().add(*this);
    if (playOnAwake)
        play();
}

void ParticleEffect::onDisable() {
    // Clearing played as well means that an effect disabled midway does not carry out its stop
    // action later.
    rt_.playing = false;
    rt_.played = false;
    rt_.particles.clear();
    // The lookup result is tested because the subsystem may be absent at this point, whereas
    // onEnable() takes it as present.
    if (auto* s = gameObject().engine().findSubsystem<ParticleSimulation>())
        s->remove(*this);
}

KARVOSSA_REFLECT(ParticleEffect) {
    reflect::Enum<ParticleShape>("ParticleShape",
                                 {{"Point", 0}, {"Sphere", 1}, {"Hemisphere", 2}, {"Cone", 3}, {"Box", 4}});
    reflect::Enum<ParticleSpace>("ParticleSpace", {{"Local", 0}, {"World", 1}});
    reflect::Enum<ParticleStopAction>("ParticleStopAction", {{"None", 0}, {"Disable", 1}, {"Destroy", 2}});
    reflect::Enum<ParticleAlignment>("ParticleAlignment", {{"View", 0}, {"World", 1}});
    reflect::Record<ParticleRange>("ParticleRange")
        .field("min", &ParticleRange::min)
        .field("max", &ParticleRange::max);
    reflect::Record<ParticleBurst>("ParticleBurst")
        .field("time", &ParticleBurst::time)
        .field("count", &ParticleBurst::count);
    reflect::Record<ParticleColorKey>("ParticleColorKey")
        .field("time", &ParticleColorKey::time)
        .field("color", &ParticleColorKey::color);
    // The runtime state is not registered as a field; the three properties expose what can be read
    // of it. emitOne() is not registered either and is reached from C++ only.
    reflect::Class<ParticleEffect>("ParticleEffect")
        .base<Behaviour>()
        .field("duration", &ParticleEffect::duration)
        .field("looping", &ParticleEffect::looping)
        .field("playOnAwake", &ParticleEffect::playOnAwake)
        .field("startDelay", &ParticleEffect::startDelay)
        .field("startLifetime", &ParticleEffect::startLifetime)
        .field("startSpeed", &ParticleEffect::startSpeed)
        .field("startSize", &ParticleEffect::startSize)
        .field("startRotation", &ParticleEffect::startRotation)
        .field("startColor", &ParticleEffect::startColor)
        .field("gravityModifier", &ParticleEffect::gravityModifier)
        .field("emissionRate", &ParticleEffect::emissionRate)
        .field("bursts", &ParticleEffect::bursts)
        .field("shape", &ParticleEffect::shape)
        .field("shapeRadius", &ParticleEffect::shapeRadius)
        .field("shapeAngle", &ParticleEffect::shapeAngle)
        .field("boxSize", &ParticleEffect::boxSize)
        .field("simulationSpace", &ParticleEffect::simulationSpace)
        .field("maxParticles", &ParticleEffect::maxParticles)
        .field("sizeOverLifetime", &ParticleEffect::sizeOverLifetime)
        .field("colorOverLifetime", &ParticleEffect::colorOverLifetime)
        .field("stopAction", &ParticleEffect::stopAction)
        .field("alignment", &ParticleEffect::alignment)
        .property("isPlaying", &ParticleEffect::isPlaying)
        .property("isAlive", &ParticleEffect::isAlive)
        .property("particleCount", &ParticleEffect::particleCount)
        .op("play", &ParticleEffect::play)
        .op("stop", &ParticleEffect::stop)
        .op("clear", &ParticleEffect::clear)
        .op("emit", &ParticleEffect::emit);
}

} // namespace engine
