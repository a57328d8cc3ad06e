// Particle effects simulated on the CPU: dust, splashes, footprints, muzzle flashes, smoke and
// explosions. An effect emits over its duration (a rate per second and timed bursts), once or
// looping, from a shape (point, sphere, hemisphere, cone along its +Z, box); each particle
// flies with its start speed under a share of gravity and changes size and colour over its
// life. Code may also emit N particles at once, or one particle at a given place, rotation
// and size (a footprint). Particles live in world space or move with the effect (local).
//
// play() and stop() reach the effects on child objects too. stop() ends the emission; the
// particles already out live on. An effect that was played and has nothing left alive runs
// its stop action: an effect template spawned for one shot can remove its object that way.
// Effects simulate on game time after routines; switching an effect off clears it.
#pragma once

#include "engine/core/component.h"
#include "engine/math/math.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace engine {

// A value picked uniformly between min and max for each particle.
struct ParticleRange {
    float min = 1.0f;
    float max = 1.0f;
};

struct ParticleBurst {
    float time = 0.0f; // seconds into each cycle
    int count = 30;
};

struct ParticleColorKey {
    float time = 0.0f; // 0..1 of the particle's life
    Color color;
};

enum class ParticleShape { Point, Sphere, Hemisphere, Cone, Box };
enum class ParticleSpace { Local, World };
enum class ParticleStopAction { None, Disable, Destroy };
// How the renderer turns a particle: facing the camera, or by the particle's own rotation
// (a footprint lying on the ground).
enum class ParticleAlignment { View, World };

struct Particle {
    Vec3 position{0.0f}; // in the effect's simulation space
    Vec3 velocity{0.0f};
    Vec3 rotation{0.0f}; // Euler degrees; z turns a camera-facing particle
    float startSize = 1.0f;
    float size = 1.0f;
    Color startColor;
    Color color;
    float age = 0.0f;
    float lifetime = 1.0f;
};

// One particle placed by code. Unset values come from the effect's settings; a position is
// given in world space.
struct ParticleEmitParams {
    std::optional<Vec3> position;
    std::optional<Vec3> velocity;
    std::optional<Vec3> rotation3D;
    std::optional<float> size;
    std::optional<Color> color;
    std::optional<float> lifetime;
};

class ParticleEffect : public Behaviour {
public:
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true; // play whenever the effect is enabled
    float startDelay = 0.0f;
    ParticleRange startLifetime{5.0f, 5.0f};
    ParticleRange startSpeed{5.0f, 5.0f};
    ParticleRange startSize{1.0f, 1.0f};
    ParticleRange startRotation{0.0f, 0.0f}; // degrees
    Color startColor;
    float gravityModifier = 0.0f;
    float emissionRate = 10.0f; // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 1.0f;
    float shapeAngle = 25.0f; // cone half-angle, degrees
    Vec3 boxSize{1.0f, 1.0f, 1.0f};
    ParticleSpace simulationSpace = ParticleSpace::Local;
    int maxParticles = 1000;
    // Keys (life 0..1, size factor), joined by straight segments; empty keeps the start size.
    std::vector<Vec2> sizeOverLifetime;
    // Colour keys multiplied into the start colour; empty keeps the start colour.
    std::vector<ParticleColorKey> colorOverLifetime;
    ParticleStopAction stopAction = ParticleStopAction::None;
    ParticleAlignment alignment = ParticleAlignment::View;

    void play();
    void stop();
    void clear();
    void emit(int count);
    void emitOne(const ParticleEmitParams& params);

    bool isPlaying() const { return rt_.playing; }
    bool isEmitting() const { return rt_.playing && rt_.delay <= 0.0f; }
    bool isAlive() const { return rt_.playing || !rt_.particles.empty(); }
    int particleCount() const { return static_cast<int>(rt_.particles.size()); }
    float time() const { return rt_.time; } // seconds into the current cycle

    std::span<const Particle> particles() const { return rt_.particles; }
    // A particle's position in the world.
    Vec3 worldPosition(const Particle& p) const;

    // Advances the effect by deltaTime seconds: ages, moves and removes particles, then
    // emits. The particle system calls it once per frame.
    void simulate(float deltaTime);

    void onEnable() override;
    void onDisable() override;

private:
    void spawn(int count);
    void spawnOne(const ParticleEmitParams* params);
    void finishIfDone();

    struct Runtime {
        std::vector<Particle> particles;
        bool playing = false;
        bool played = false; // played since the stop action last ran
        float time = 0.0f;
        float delay = 0.0f;
        float emitCarry = 0.0f;
        Runtime() = default;
        Runtime(const Runtime&) = delete;
        Runtime& operator=(const Runtime&) { return *this; }
    } rt_;
};

} // namespace engine
