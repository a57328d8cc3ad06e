/*
 * Tests how a foot touching a volume becomes a print, dust, a splash and a sound. A foot's trigger
 * reports the contact to the manager on the character, which looks at what lies below the foot,
 * emits particles and plays a clip. Two flags gate this: hastrack on the foot while it is inside a
 * volume, and waitrack on the manager for an interval shared by both feet. The first test moves
 * the feet through physics, while most others call onTriggerEnter or EnterStep directly. Two steps
 * that should both count must therefore be separated by more than the interval.
 */
#include "tests/game/player/player_fixtures.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/fx/particle_effect.h"
#include "game/player/step_trigger.h"
#include "game/player/steps_manager.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace player_test;

namespace {

// The tests tell clips apart only by the name in the mixer's history, so the samples can be the
// same for all.
std::shared_ptr<AudioClip> clip(const std::string& name) {
    return std::make_shared<AudioClip>(name, std::vector<float>(2400, 0.1f));
}

// Fills in the pointer along with the path, so the clip is at hand without anything being loaded
// under that name.
AssetRef<AudioClip> asset(const std::string& name) {
    AssetRef<AudioClip> a;
    a.path = name;
    a.ptr = clip(name);
    return a;
}

ParticleEffect& emitter(World& world, const std::string& name) {
    GameObject& g = world.create(name);
    auto& e = g.addComponent<ParticleEffect>();
    // With no play on awake, no looping and a rate of zero, the emitter produces nothing by
    // itself. The particle counts are then exactly what the manager emitted.
    e.playOnAwake = false;
    e.looping = false;
    e.emissionRate = 0;
    // Ten seconds outlast every test here, so no particle expires before it is counted.
    e.startLifetime = {10, 10};
    e.startSpeed = {0, 0};
    // World space keeps earlier prints where they were made when the emitter moves to the next
    // step; with zero speed their positions can be compared exactly.
    e.simulationSpace = ParticleSpace::World;
    return e;
}

// A character on the ground with two feet (trigger spheres) and a manager with live emitters;
// a water pool (a trigger on the water layer) lies at x = 10, its surface at y = 0. Feet held
// at half a unit touch nothing, so direct steps are not mixed with the physics' own.
struct Steps {
    // Owns the objects behind all the pointers below, which are borrowed and must not outlive it.
    World world;
    GameObject* root = nullptr;
    game::StepsManager* manager = nullptr;
    game::StepTrigger* left = nullptr;
    game::StepTrigger* right = nullptr;
    ParticleEffect* tracks = nullptr;
    ParticleEffect* dust = nullptr;
    ParticleEffect* splash = nullptr;
    Collider* groundCollider = nullptr;

    Steps() {
        // The top face is at y = 0 and spans x from -4 to 4, while the pool spans 8 to 12. A foot
        // at x = 0 or x = 10 thus has only one of them below it.
        groundCollider = makeBox(world, "Ground", {0, -0.5f, 0}, {8, 1, 8}).getComponent<Collider>();
        makeBox(world, "Pool", {10, -0.5f, 0}, {4, 1, 4}, kWaterLayer, true);
        tracks = &emitter(world, "Tracks");
        dust = &emitter(world, "Dust");
        splash = &emitter(world, "Splash");
        root = &world.create("Walker");
        // Kinematic, so gravity does not pull the character and its feet away from where a test
        // puts them.
        root->addComponent<Rigidbody>().setIsKinematic(true);
        manager = &root->addComponent<game::StepsManager>();
        manager->Tracks.object = &tracks->gameObject();
        manager->Dust.object = &dust->gameObject();
        manager->WaterSplash.object = &splash->gameObject();
        manager->GroundLayer = maskOf(kGroundLayer);
        manager->WaterMask = maskOf(kWaterLayer);
        // With two ground clips a test can only expect one or the other; the single water clip
        // allows an exact name.
        manager->clips = {asset("ground_1"), asset("ground_2")};
        manager->WaterClips = {asset("water_1")};
        left = &foot("LeftFoot", -0.1f);
        right = &foot("RightFoot", 0.1f);
        // Runs one frame with both feet held clear of the ground, so that lowering a foot later is
        // a fresh entry.
        world.step();
    }

    game::StepTrigger& foot(const std::string& name, float x) {
        GameObject& f = world.create(name, root);
        f.transform().setLocalPosition({x, 0.5f, 0});
        auto& sphere = f.addComponent<SphereCollider>();
        // At a height of 0.5 the sphere's lowest point is 0.4 above the ground. Placed at 0.05, it
        // reaches 0.05 below the surface and so overlaps it.
        sphere.setRadius(0.1f);
        sphere.setIsTrigger(true);
        return f.addComponent<game::StepTrigger>();
    }

    std::size_t sounds() { return world->subsystem<AudioMixer>().history().size(); }
    // Needs at least one sound in the history, since back() on an empty container is undefined.
    std::string lastSound() { return world->subsystem<AudioMixer>().history().back().clip; }
    void place(game::StepTrigger& f, Vec3 at) { f.transform().setPosition(at); }
};

} // namespace

TEST(Footsteps, TwoFeetLandingWithinTheIntervalGiveOnePrintAndOneSound) {
    Steps s;
    s.place(*s.left, {-0.1f, 0.05f, 0});
    s.world.stepFixed(1);
    // The right foot lands one fixed step after the left, inside the interval. It still records
    // its own contact, but the manager ignores it, so the counts stay at one print and one burst
    // of 30 dust particles.
    s.place(*s.right, {0.1f, 0.05f, 0});
    s.world.stepFixed(2);
    EXPECT_TRUE(s.left->HasTrack());
    EXPECT_TRUE(s.right->HasTrack());
    EXPECT_EQ(s.tracks->particleCount(), 1);
    EXPECT_EQ(s.dust->particleCount(), 30);
    EXPECT_EQ(s.sounds(), 1u);

    // Once the interval is over the next step counts again.
    s.world.stepSeconds(0.3f);
    // The foot has to leave the ground first: lifting it ends the contact and clears its flag,
    // without which the next landing would not count.
    s.place(*s.left, {-0.1f, 0.5f, 0});
    s.world.stepFixed(1);
    EXPECT_FALSE(s.left->HasTrack());
    s.place(*s.left, {-0.1f, 0.05f, 0.3f});
    s.world.stepFixed(1);
    EXPECT_EQ(s.tracks->particleCount(), 2);
    EXPECT_EQ(s.sounds(), 2u);
    // Index 1 is the second print. Its z of 0.3 shows that it was made at the new landing place,
    // and its height just above 0 that it lies on the ground, not at the foot's centre.
    const Particle& print = s.tracks->particles()[1];
    EXPECT_NEAR(print.position.x, -0.1f, 1e-4f);
    EXPECT_NEAR(print.position.y, 0.0085f, 1e-4f);
    EXPECT_NEAR(print.position.z, 0.3f, 1e-4f);
}

TEST(Footsteps, EdgeCasesStartTheIntervalButLeaveNoPrintOrSound) {
    struct Case {
        const char* what;
        // These set up the case before the contact: alreadyInside presets the foot's flag, active
        // switches the manager, and emptyClips removes the ground sounds only.
        bool alreadyInside, active, emptyClips;
        Vec3 foot;
        int prints, dust, splash;
        std::size_t sounds;
    };
    const Case cases[] = {
        {"a step on ground", false, true, false, {0, 0.5f, 0}, 1, 30, 0, 1},
        {"a foot still inside another volume", true, true, false, {0, 0.5f, 0}, 0, 0, 0, 0},
        {"steps switched off", false, false, false, {0, 0.5f, 0}, 0, 0, 0, 0},
        {"no ground within a unit and no water", false, true, false, {0, 1.5f, 0}, 0, 0, 0, 0},
        {"no ground clips", false, true, true, {0, 0.5f, 0}, 1, 30, 0, 0},
        {"a step in water", false, true, false, {10, 0.5f, 0}, 0, 0, 30, 1},
    };
    for (const Case& k : cases) {
        // A new setup for each case, as the interval started by one would swallow the step of the
        // next.
        Steps s;
        s.manager->active = k.active;
        if (k.emptyClips)
            s.manager->clips.clear();
        s.left->transform().setPosition(k.foot);
        s.left->hastrack = k.alreadyInside;
        // The ground collider is passed even for the water case. It only stands for a contact; the
        // effects follow from what lies below the foot, so at x = 10 the result is a splash.
        s.left->onTriggerEnter(*s.groundCollider);
        // Both flags must be set even when the step leaves nothing behind, so a step without
        // effect still holds back the next one.
        EXPECT_TRUE(s.manager->waitrack) << k.what;
        EXPECT_TRUE(s.left->hastrack) << k.what;
        EXPECT_EQ(s.tracks->particleCount(), k.prints) << k.what;
        EXPECT_EQ(s.dust->particleCount(), k.dust) << k.what;
        EXPECT_EQ(s.splash->particleCount(), k.splash) << k.what;
        EXPECT_EQ(s.sounds(), k.sounds) << k.what;
    }
}

TEST(Footsteps, WaterStepsPlayTheWaterSoundAndGroundStepsAGroundOne) {
    Steps s;
    s.left->transform().setPosition({10, 0.5f, 0});
    s.manager->EnterStep(s.left, 0.2f);
    EXPECT_EQ(s.lastSound(), "water_1");
    // The splash emitter itself is moved to the step, down to the water's surface, although the
    // foot is at 0.5.
    EXPECT_NEAR(s.splash->transform().position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(s.splash->transform().position().y, 0.0085f, 1e-4f);
    EXPECT_EQ(s.tracks->particleCount(), 0);
    // Longer than the 0.2 s passed to EnterStep; otherwise the ground step would be ignored.
    s.world.stepSeconds(0.25f);
    s.left->transform().setPosition({0, 0.5f, 0});
    s.manager->EnterStep(s.left, 0.2f);
    EXPECT_TRUE(s.lastSound() == "ground_1" || s.lastSound() == "ground_2") << s.lastSound();
    EXPECT_EQ(s.tracks->particleCount(), 1);
}

TEST(Footsteps, TheIntervalIsTheStepsOwnWaitAndIsRememberedAsTheLastOneUsed) {
    Steps s;
    s.left->transform().setPosition({0, 0.5f, 0});
    s.manager->EnterStep(s.left, 0.5f);
    EXPECT_EQ(s.manager->waitforNextStep, 0.5f);
    // After 0.4 s of the 0.5 the manager is still closed; the next 0.15 s bring the total to 0.55
    // and it must be open.
    s.world.stepSeconds(0.4f);
    EXPECT_TRUE(s.manager->waitrack);
    s.world.stepSeconds(0.15f);
    EXPECT_FALSE(s.manager->waitrack);
}

TEST(Footsteps, SwitchingTheCharacterOffDuringTheIntervalDoesNotCloseTheManagerForGood) {
    Steps s;
    s.left->transform().setPosition({0, 0.5f, 0});
    s.manager->EnterStep(s.left, 0.2f);
    ASSERT_TRUE(s.manager->waitrack);
    s.root->setActive(false);
    s.world.stepSeconds(0.5f);
    s.root->setActive(true);
    // Read right after reactivation, before another frame runs, so the flag may not depend on a
    // later update to be cleared.
    EXPECT_FALSE(s.manager->waitrack);
    s.manager->EnterStep(s.left, 0.2f);
    EXPECT_EQ(s.tracks->particleCount(), 2);
    EXPECT_EQ(s.sounds(), 2u);
}

TEST(Footsteps, AFootFindsItsManagerAndSetsUpItsSoundSource) {
    Steps s;
    EXPECT_EQ(s.left->_StepsManager.get(), s.manager);
    ASSERT_TRUE(s.left->StepAudio);
    EXPECT_EQ(s.left->StepAudio->volume, 0.2f);
    EXPECT_EQ(s.left->StepAudio->spatialBlend, 0.0f);

    GameObject& f = s.world.create("ThirdFoot", s.root);
    auto& source = f.addComponent<AudioSource>();
    game::StepTrigger spatial;
    spatial.m_SoundType = game::SoundType::ThreeDimensionSound;
    // The sound type is set on a local object and copied in before the component is attached. The
    // source is checked directly after addComponent, so a type assigned later would miss the
    // set-up.
    auto made = std::make_unique<game::StepTrigger>();
    *made = spatial;
    auto& t = static_cast<game::StepTrigger&>(f.addComponent(std::move(made)));
    // An AudioSource already on the foot is adopted, not joined by a second one.
    EXPECT_EQ(t.StepAudio.get(), &source);
    EXPECT_EQ(source.spatialBlend, 1.0f);

    // A foot without a manager still tracks its volume.
    GameObject& loose = s.world.create("LooseFoot");
    auto& l = loose.addComponent<game::StepTrigger>();
    EXPECT_FALSE(l._StepsManager);
    l.onTriggerEnter(*s.groundCollider);
    EXPECT_TRUE(l.HasTrack());
    l.onTriggerExit(*s.groundCollider);
    EXPECT_FALSE(l.HasTrack());
}

TEST(Footsteps, TemplateEmittersAreSpawnedOnceUnderTheManagerWithItsScale) {
    Steps s;
    s.manager->Tracks = TemplateRef{"player/footprints", {}};
    s.manager->Dust = TemplateRef{"player/dust", {}};
    s.manager->WaterSplash = TemplateRef{"player/splash", {}};
    s.manager->Scale = {2, 2, 2};
    s.left->transform().setPosition({0, 0.5f, 0});
    s.manager->EnterStep(s.left, 0.2f);
    GameObject* prints = s.manager->Tracks.object.get();
    ASSERT_NE(prints, nullptr);
    // The path is emptied once the instance exists, and later steps reuse the object.
    EXPECT_TRUE(s.manager->Tracks.path.empty());
    EXPECT_EQ(prints->parent(), s.root);
    EXPECT_EQ(prints->transform().localScale(), Vec3(2, 2, 2));
    ASSERT_NE(s.manager->WaterSplash.object.get(), nullptr);
    // Scale applies to the prints but not to the splash. The splash emitter exists here although
    // the step was on ground, so a single step spawns it too.
    EXPECT_EQ(s.manager->WaterSplash.object->transform().localScale(), Vec3(1, 1, 1));
    EXPECT_EQ(prints->getComponent<ParticleEffect>()->particleCount(), 1);
    EXPECT_EQ(s.manager->Dust.object->getComponent<ParticleEffect>()->particleCount(), 30);
    // Counted after the first step has spawned its emitters, so a second spawn would show as a
    // larger number.
    const std::size_t children = s.root->children().size();
    s.world.stepSeconds(0.3f);
    s.manager->EnterStep(s.left, 0.2f);
    EXPECT_EQ(s.root->children().size(), children);
    EXPECT_EQ(prints->getComponent<ParticleEffect>()->particleCount(), 2);
}
