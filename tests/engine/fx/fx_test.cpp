/*
 * Tests particle effects by emitting known numbers of particles, stepping the world by seconds and
 * reading back counts and single particles. Most tests start from quietEffect, which silences the
 * effect and fixes its ranges so that results can be worked out by hand. Playing and being alive
 * are separate states: an effect may have stopped emitting and still hold particles.
 */
#include "engine/fx/particle_effect.h"
#include "engine/fx/particle_simulation.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::TestWorld;

namespace {

// An effect that emits nothing by itself, so tests control every particle.
ParticleEffect& quietEffect(TestWorld& w, const char* name = "fx") {
    ParticleEffect& fx = w.create(name).addComponent<ParticleEffect>();
    // An effect plays as soon as it is enabled, so it has to be stopped before its settings are
    // changed.
    fx.stop();
    fx.emissionRate = 0.0f;
    // Both ends of the range are equal, which leaves no random spread: particles live exactly one
    // second.
    fx.startLifetime = {1.0f, 1.0f};
    fx.startSpeed = {0.0f, 0.0f};
    fx.simulationSpace = ParticleSpace::World;
    return fx;
}

} // namespace

TEST(ParticleEffect, EmittedParticlesLiveTheirLifetimeAndThenGo) {
    TestWorld w;
    ParticleEffect& fx = quietEffect(w);
    fx.emit(30);
    EXPECT_EQ(fx.particleCount(), 30);
    EXPECT_FALSE(fx.isPlaying());
    // Particles emitted by hand keep the effect alive although it is not playing.
    EXPECT_TRUE(fx.isAlive());
    w.stepSeconds(0.9f);
    EXPECT_EQ(fx.particleCount(), 30);
    // The total is now 1.1 s, past the lifetime of 1 s.
    w.stepSeconds(0.2f);
    EXPECT_EQ(fx.particleCount(), 0);
    EXPECT_FALSE(fx.isAlive());
}

TEST(ParticleEffect, OneParticleGoesWhereItIsToldWithItsRotationAndSize) {
    TestWorld w;
    ParticleEffect& fx = quietEffect(w);
    // Particles are kept relative to an effect that is moved and turned, yet the position handed
    // to emitOne is a world position. It must be converted on the way in and back again by
    // worldPosition.
    fx.simulationSpace = ParticleSpace::Local;
    fx.transform().setPosition({10.0f, 0.0f, 0.0f});
    fx.transform().setRotation(euler(0.0f, 90.0f, 0.0f));
    ParticleEmitParams p;
    p.position = Vec3(1.0f, 0.0085f, 2.0f);
    p.rotation3D = Vec3(0.0f, 45.0f, 0.0f);
    p.size = 0.3f;
    fx.emitOne(p);
    ASSERT_EQ(fx.particleCount(), 1);
    const Particle& made = fx.particles()[0];
    const Vec3 world = fx.worldPosition(made);
    EXPECT_NEAR(world.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.y, 0.0085f, 1e-6f);
    EXPECT_NEAR(world.z, 2.0f, 1e-5f);
    EXPECT_EQ(made.rotation, Vec3(0.0f, 45.0f, 0.0f));
    EXPECT_FLOAT_EQ(made.size, 0.3f);
}

TEST(ParticleEffect, SizeAndColourFollowTheirCurvesOverLife) {
    TestWorld w;
    ParticleEffect& fx = quietEffect(w);
    fx.startLifetime = {2.0f, 2.0f};
    fx.startSize = {2.0f, 2.0f};
    fx.startColor = Color(1.0f, 0.5f, 1.0f, 1.0f);
    // After 1 s of a 2 s life the particle is halfway: its size is 2 * 0.5 = 1. Colour multiplies
    // the start colour by the curve, so red is 1 * 0.5, green 0.5 * 1 and alpha 1 * 0.5.
    fx.sizeOverLifetime = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    fx.colorOverLifetime = {{0.0f, Color::white()}, {1.0f, Color(0.0f, 1.0f, 1.0f, 0.0f)}};
    fx.emit(1);
    w.stepSeconds(1.0f);
    ASSERT_EQ(fx.particleCount(), 1);
    const Particle& p = fx.particles()[0];
    EXPECT_NEAR(p.size, 1.0f, 1e-3f);
    EXPECT_NEAR(p.color.r, 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.g, 0.5f, 1e-3f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-3f);
}

TEST(ParticleEffect, PlayingEmitsItsRateAndBurstsForItsDurationAndStopEndsEmission) {
    TestWorld w;
    ParticleEffect& fx = quietEffect(w);
    fx.looping = false;
    fx.duration = 1.0f;
    fx.emissionRate = 20.0f;
    // Longer than either run below, so no particle dies and the counts equal what was emitted.
    fx.startLifetime = {5.0f, 5.0f};
    // The last burst falls exactly on the end of the duration and still has to fire.
    fx.bursts = {{0.0f, 5}, {0.5f, 7}, {1.0f, 3}};
    fx.play();
    EXPECT_TRUE(fx.isPlaying());
    w.step();
    EXPECT_EQ(fx.particleCount(), 5); // the first burst; the rate has not yet made one
    w.stepSeconds(1.1f);
    EXPECT_FALSE(fx.isPlaying());
    // The three bursts plus 20 a second for one second, give or take one for the frame on which
    // the rate's last particle falls.
    EXPECT_NEAR(fx.particleCount(), 5 + 7 + 3 + 20, 1);

    fx.looping = true;
    fx.bursts.clear();
    fx.clear();
    fx.play();
    // Runs past the duration of 1 s, so looping has to carry on the emission: 2.5 s at 20 a second
    // make 50.
    w.stepSeconds(2.5f);
    EXPECT_NEAR(fx.particleCount(), 50, 1);
    fx.stop();
    const int before = fx.particleCount();
    w.stepSeconds(0.5f);
    // Stopping ends emission but leaves the particles; the oldest is 3 s into its 5 s.
    EXPECT_EQ(fx.particleCount(), before);
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_TRUE(fx.isAlive());
}

TEST(ParticleEffect, ParticlesFlyAlongTheConeUnderGravityAndStopAtTheCap) {
    TestWorld w;
    ParticleEffect& fx = quietEffect(w);
    fx.shape = ParticleShape::Cone;
    // With no angle and no radius, particles leave from the origin straight along the cone's axis,
    // so the path is known.
    fx.shapeAngle = 0.0f;
    fx.shapeRadius = 0.0f;
    fx.startSpeed = {2.0f, 2.0f};
    fx.gravityModifier = 1.0f;
    fx.transform().setRotation(euler(-90.0f, 0.0f, 0.0f)); // +Z turned up, as the dust is
    fx.maxParticles = 3;
    // Asks for ten with room for three; the surplus is dropped.
    fx.emit(10);
    EXPECT_EQ(fx.particleCount(), 3);
    w.stepSeconds(0.1f);
    const Particle& p = fx.particles()[0];
    EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
    // Without gravity the height would be 2 * 0.1 = 0.2; the lower bound leaves room for the fall.
    EXPECT_GT(p.position.y, 0.1f);
    EXPECT_LT(p.velocity.y, 2.0f);
}

TEST(ParticleEffect, AnEffectTemplateRemovesItselfWhenItHasPlayedOut) {
    TestWorld w;
    GameObject& obj = w.create("Explosion");
    ParticleEffect& fx = obj.addComponent<ParticleEffect>();
    fx.looping = false;
    fx.duration = 0.5f;
    fx.emissionRate = 0.0f;
    fx.bursts = {{0.0f, 20}};
    fx.startLifetime = {1.0f, 1.0f};
    fx.stopAction = ParticleStopAction::Destroy;
    fx.play(); // already playing: it plays on enable
    Ref<GameObject> ref(&obj);
    // Emission ended at 0.5 s, but the burst's particles live until 1 s. The object has to stay
    // until the last of them is gone, then remove itself.
    w.stepSeconds(0.9f);
    ASSERT_TRUE(ref);
    w.stepSeconds(0.3f);
    EXPECT_FALSE(ref);
}

TEST(ParticleEffect, PlayAndStopReachChildEffectsAndSwitchingOffClears) {
    TestWorld w;
    ParticleEffect& parent = quietEffect(w, "parent");
    GameObject& childObj = w.create("child", &parent.gameObject());
    ParticleEffect& child = childObj.addComponent<ParticleEffect>();
    // The child also plays on enable, so it is stopped first; otherwise the check below would not
    // prove that the parent's play reached it.
    child.stop();
    parent.play();
    EXPECT_TRUE(child.isPlaying());
    // The child keeps its default settings and emits by itself, unlike the silenced parent.
    w.step(10);
    EXPECT_GT(child.particleCount(), 0);
    parent.stop();
    EXPECT_FALSE(child.isPlaying());
    // The parent's rate is zero, so without these four its count would be zero before the
    // switch-off as well.
    parent.emit(4);
    parent.gameObject().setActive(false);
    EXPECT_EQ(parent.particleCount(), 0);
    EXPECT_EQ(child.particleCount(), 0);
}
