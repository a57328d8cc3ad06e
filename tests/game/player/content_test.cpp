// The player's content: the template in the controller scene's place, its graph, ground probe,
// footstep effects and sounds, and the on-screen controls, played through the real engine.
#include "tests/game/player/player_fixtures.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/camera/camera.h"
#include "engine/fx/particle_effect.h"
#include "engine/ik/full_body_ik.h"
#include "engine/ik/grounder_ik.h"
#include "engine/ik/look_at_ik.h"
#include "engine/input/input.h"
#include "engine/input/touch_controls.h"
#include "engine/loaders/loaders.h"
#include "engine/render/skeleton_figure.h"
#include "engine/scene/instantiate.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/player/align.h"
#include "game/player/controller_input_manager.h"
#include "game/player/humanoid_behavior.h"
#include "game/player/look_at_ik_handler.h"
#include "game/player/steps_manager.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace engine;
using namespace player_test;

namespace {} // namespace

// Every type the templates name, so that their registrations are linked in. External, so that
// the optimiser keeps the references.
extern const std::type_info* const kPlayerTemplateTypes[];
// A const array at namespace scope has internal linkage by default, so it is the extern
// declaration just above that gives this definition external linkage. The declaration looks
// redundant, but dropping it would change the linkage.
const std::type_info* const kPlayerTemplateTypes[] = {&typeid(SkeletonFigure),
                                                      &typeid(AudioSource),
                                                      &typeid(ParticleEffect),
                                                      &typeid(FullBodyIK),
                                                      &typeid(GrounderIK),
                                                      &typeid(LookAtIK),
                                                      &typeid(Canvas),
                                                      &typeid(Image),
                                                      &typeid(Text),
                                                      &typeid(RectTransform),
                                                      &typeid(TouchStick),
                                                      &typeid(TouchButton),
                                                      &typeid(TouchLookPad),
                                                      &typeid(game::Align),
                                                      &typeid(game::StepsManager),
                                                      &typeid(game::HumanoidBehavior),
                                                      &typeid(game::LookAtIKHandler),
                                                      &typeid(game::ControllerInputManager)};

namespace {

// A world with level ground, a tagged camera and one player made from its template. The world owns
// the objects, so the raw pointers are only good while it lives. They stay null if the template
// yields no player, which is why the tests assert on player before they use motor or input.
struct City {
    World world;
    GameObject* player = nullptr;
    Qv::CharacterController* motor = nullptr;
    game::ControllerInputManager* input = nullptr;

    // The camera looks along yaw degrees; the player starts facing it.
    explicit City(float yaw = 0.0f) {
        // The loaders come first, so that they are in place when the template is asked for by its
        // path below.
        registerEngineAssetLoaders();
        makeGround(world);
        GameObject& cam = world.create("MainCamera");
        cam.tag = "MainCamera";
        // Only the camera's heading follows yaw, not its place: at 90 degrees it looks along +X
        // from z = -4. The 15 degrees of pitch must not leak into the walk, which has to stay
        // level.
        cam.transform().setPositionAndRotation({0, 2, -4}, euler(15, yaw, 0));
        cam.addComponent<Camera>();
        player = instantiate(TemplateRef{"player/player", {}}, Vec3(0.0f), euler(0, yaw, 0));
        // The guard only keeps the constructor from dereferencing null. GoogleTest's fatal
        // assertions cannot be used in a constructor, so the failure itself is reported by each
        // test.
        if (player) {
            motor = player->getComponent<Qv::CharacterController>();
            input = player->getComponent<game::ControllerInputManager>();
        }
        // Half a second lets the player settle on the ground, since a test may assert m_IsGrounded
        // straight after construction.
        world.stepSeconds(0.5f);
    }

    // Holds the button down for exactly one frame. The release is set after that frame, so the
    // game sees it only when the caller steps the world again.
    void tap(const char* button) {
        Input::system().virtualButton(button, true);
        world.step();
        Input::system().virtualButton(button, false);
    }
    // The number of sounds in the mixer's history, not of those playing now. To count the sounds
    // of one stretch, take the difference between two readings.
    std::size_t sounds() { return world->subsystem<AudioMixer>().history().size(); }
};

} // namespace

TEST(PlayerContent, TheTemplateWalksInTheCamerasDirectionAtWalkingSpeedAndRunsFartherWithTheToggle) {
    struct Case {
        bool run;
        // Bounds in metres along +X. Three seconds at 1.5 m/s would be 4.5 m, so 3.8 leaves 0.7 m
        // for the speed-up; at 5 m/s they would be 15 m, and 12 leaves 3 m.
        float least, most;
    };
    // Three seconds of full stick: walking is 1.5 m/s, running 5 m/s, less the speed-up.
    for (const Case k : {Case{false, 3.8f, 4.6f}, Case{true, 12.0f, 15.2f}}) {
        // Each case gets its own city, so a toggled run cannot carry over into the next. At a yaw
        // of 90 degrees, forward is +X; a stick wrongly read along the world's axes would move the
        // player along Z and fail both checks.
        City city(90.0f);
        ASSERT_NE(city.player, nullptr);
        ASSERT_TRUE(city.motor->m_IsGrounded);
        if (k.run)
            city.tap("Run");
        Input::system().setScriptedAxis("Vertical", 1.0f);
        const Vec3 start = city.player->transform().position();
        bool alwaysGrounded = true;
        for (int i = 0; i < 180; ++i) {
            city.world.step();
            // Gathered over all 180 frames, because a check after the loop would miss a player who
            // left the ground for a single frame and came back.
            alwaysGrounded = alwaysGrounded && city.motor->m_IsGrounded;
        }
        const Vec3 moved = city.player->transform().position() - start;
        EXPECT_GT(moved.x, k.least) << "run " << k.run;
        EXPECT_LT(moved.x, k.most) << "run " << k.run;
        EXPECT_NEAR(moved.z, 0.0f, 0.2f);
        EXPECT_NEAR(city.player->transform().position().y, 0.0f, 0.03f);
        EXPECT_TRUE(alwaysGrounded);
    }
}

TEST(PlayerContent, TheTemplateJumpsOnceAndLands) {
    City city;
    ASSERT_NE(city.player, nullptr);
    city.tap("Jump");
    // The tap has already run one frame, so this looks at the player a little over 0.3 s after the
    // press, while it must still be in the air.
    city.world.stepSeconds(0.3f);
    EXPECT_FALSE(city.motor->m_IsGrounded);
    EXPECT_GT(city.player->transform().position().y, 1.5f);
    EXPECT_TRUE(city.motor->m_Jumping);
    city.world.stepSeconds(1.2f);
    EXPECT_TRUE(city.motor->m_IsGrounded);
    EXPECT_NEAR(city.player->transform().position().y, 0.0f, 0.05f);
    // The jumping flag and the animator state are checked a full second after the landing check.
    // The test claims nothing about them at touchdown, so they may lag behind m_IsGrounded.
    city.world.stepSeconds(1.0f);
    EXPECT_FALSE(city.motor->m_Jumping);
    EXPECT_EQ(city.motor->m_Animator->currentStateName(), "Locomotion");
}

TEST(PlayerContent, WalkingLeavesAPrintAndASoundPerStep) {
    City city;
    ASSERT_NE(city.player, nullptr);
    Input::system().setScriptedAxis("Vertical", 1.0f);
    // The first second gets the player up to speed; its sounds are left out of the count by
    // reading the history after it.
    city.world.stepSeconds(1.0f);
    const std::size_t before = city.sounds();
    city.world.stepSeconds(3.8f); // four walk cycles of 0.95 s, two steps each
    auto* steps = city.player->getComponent<game::StepsManager>();
    ASSERT_NE(steps->Tracks.object.get(), nullptr);
    EXPECT_EQ(steps->Tracks.object->parent(), city.player);
    const auto* prints = steps->Tracks.object->getComponent<ParticleEffect>();
    EXPECT_GE(prints->particleCount(), 7);
    // Eight steps are expected in the 3.8 s, give or take one. The sounds are counted from the
    // reading above, hence 7 to 9, but the prints include those left in the first second. At 0.95
    // s a cycle that is about two more, so the upper limit is 11.
    EXPECT_LE(prints->particleCount(), 11);
    EXPECT_GE(city.sounds() - before, 7u);
    EXPECT_LE(city.sounds() - before, 9u);
}

TEST(PlayerContent, TheOnScreenControlsDriveTheInputNames) {
    City city;
    GameObject& hud = city.world.create("HUD");
    hud.addComponent<RectTransform>();
    hud.addComponent<Canvas>();
    // The controls are placed under an object that already has its rectangle and canvas, as a
    // screen layout would have them.
    GameObject* controls = instantiate(TemplateRef{"player/hud_controls", {}}, &hud.transform());
    ASSERT_NE(controls, nullptr);
    city.world.step();
    auto* stick = controls->findChild("MoveStick")->getComponent<TouchStick>();
    ASSERT_NE(stick, nullptr);
    // Compares with the handle found in this very instance, so a reference left unset or pointing
    // at another object fails.
    EXPECT_EQ(stick->handle.get(), controls->findChild("MoveStick/Handle")->getComponent<RectTransform>());
    struct Case {
        const char* object;
        const char* button;
        // Chooses the check: 0 means the control is read by its button name, any other value means
        // it is read as that key and the name is not used.
        int key;
    };
    for (const Case k :
         {Case{"JumpButton", "Jump", 0}, Case{"RunButton", "Run", 0}, Case{"AttackButton", "", 101}}) {
        auto* b = controls->findChild(k.object)->getComponent<TouchButton>();
        ASSERT_NE(b, nullptr) << k.object;
        b->onPointerDown({});
        // The frame between the pointer event and the query is needed, because getButtonDown and
        // getKeyDown report a press for the frame in which it begins. Releasing and stepping again
        // below keeps one control's press out of the next case.
        city.world.step();
        if (k.key)
            EXPECT_TRUE(Input::getKeyDown(k.key)) << k.object;
        else
            EXPECT_TRUE(Input::getButtonDown(k.button)) << k.object;
        b->onPointerUp({});
        city.world.step();
    }
    EXPECT_NE(controls->findChild("LookPad")->getComponent<TouchLookPad>(), nullptr);
}
