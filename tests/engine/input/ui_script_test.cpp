/*
 * Drives a small UI scene with JSON scripts and checks that scripted clicks, drags and holds act
 * like real input, or fail with a message that names the reason. The fixture loads the scene
 * before each test, and its run method feeds a script to the ScriptRunner and steps the world
 * until the script completes, fails or runs out of time. Two behaviours defined here take part in
 * the scene: a row that can be dragged and a zone that catches it, which share the row's reached
 * flag. Later checks read the runner's last failure text, so they must follow the run they belong
 * to.
 */
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/input_script_steps.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/script_runner.h"
#include "engine/tween/tween.h"
#include "engine/ui/collider_2d.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/ui_support.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::TestWorld;

namespace {

// A row that follows the pointer and glides home when it is let go anywhere but a zone.
struct UiTestDraggable : Behaviour, BeginDragHandler, DragHandler, EndDragHandler {
    // Set by the drop zone. From then on the drag handlers leave the position alone, so they do
    // not fight the zone's tween while the pointer is still down.
    bool reached = false;
    Vec3 home{0.0f};
    // Taken once at start, before a drag can move the row, so that every failed drop glides back
    // to the same place.
    void start() override { home = transform().position(); }
    // Beginning a drag already moves the row, so it sits under the pointer from the first event
    // and not just from the first move.
    void onBeginDrag(const PointerEventData& e) override { onDrag(e); }
    void onDrag(const PointerEventData& e) override {
        if (!reached)
            transform().setPosition({e.position.x, e.position.y, 0.0f});
    }
    void onEndDrag(const PointerEventData&) override {
        if (!reached)
            tween::move(transform(), home, 0.5f).setEase(Ease::Linear);
    }
};

// A drop zone: takes the first row that enters it, moves it onto itself, then says so.
struct UiTestDropZone : Behaviour {
    Ref<Text> label;
    bool taken = false;
    void onTriggerEnter2D(Collider2D& other) override {
        auto* row = other.gameObject().getComponent<UiTestDraggable>();
        if (!row || taken)
            return;
        // Set before the tween starts and not when it ends. A second row entering during the 0.3 s
        // glide is therefore turned away.
        taken = true;
        row->reached = true;
        // The callback runs after the glide, so it captures a copy of the label reference and of
        // the row's name, and neither the zone nor the row. The label is looked up again there and
        // skipped if it no longer exists.
        Ref<Text> l = label;
        const std::string name = other.gameObject().name;
        tween::move(row->transform(), transform().position(), 0.3f).onComplete([l, name] {
            if (Text* t = l.get())
                t->text = "Dropped " + name;
        });
    }
};

// Registers both behaviours by name with the reflection system. Just the label is exposed as a
// field, since the flags and the home position are set at run time.
KARVOSSA_REFLECT(UiTestTypes) {
    reflect::Class<UiTestDraggable>("UiTestDraggable").base<Behaviour>();
    reflect::Class<UiTestDropZone>("UiTestDropZone").base<Behaviour>().field("label", &UiTestDropZone::label);
}

// Built from the source directory given at compile time, so the tests find their data whatever the
// working directory is.
std::string fixtures() {
    return std::string(KARVOSSA_SOURCE_DIR) + "/tests/engine/input/fixtures";
}

class UiScript : public ::testing::Test {
protected:
    // The script steps are registered and the content directory is set before the scene is asked
    // for. Finishing the pending load at once means a test body starts with the scene in place. A
    // constructor cannot use ASSERT macros, so the result is kept in loaded and each test asserts
    // it first.
    UiScript() {
        registerInputScriptSteps();
        SceneManager& scenes = SceneManager::of(world.engine());
        scenes.setContentDir(fixtures());
        auto op = scenes.loadScene("ui_fixture");
        scenes.finishPendingNow();
        loaded = op->scene() != nullptr;
    }
    // Returns true just when the script has completed without failing; running out of time counts
    // as false. A second is taken as 60 steps, so 5.0 allows at most 300.
    bool run(const std::string& text, float seconds) {
        ScriptRunner& runner = world->subsystem<ScriptRunner>();
        std::string error;
        if (!runner.loadText(text, fixtures(), error)) {
            // A script that does not even load is recorded as a test failure here. Without this, a
            // test that expects run to return false would pass on a mere typing error in its
            // script.
            ADD_FAILURE() << error;
            return false;
        }
        for (int i = 0; i < static_cast<int>(seconds * 60) && !runner.complete() && !runner.failed(); ++i)
            world.step();
        return runner.complete() && !runner.failed();
    }
    TestWorld world;
    bool loaded = false;
};

} // namespace

TEST_F(UiScript, ClicksAndDragsThroughTheEventSystemMeetEveryExpectationOfTheFixture) {
    ASSERT_TRUE(loaded);
    std::string error;
    auto text = readTextFile(fixtures() + "/ui_fixture.script.json");
    ASSERT_TRUE(text);
    EXPECT_TRUE(run(*text, 5.0f)) << world->subsystem<ScriptRunner>().failure();
    GameObject* row = world->findByPath("Canvas/Row");
    GameObject* zone = world->findByPath("Canvas/Zone");
    ASSERT_TRUE(row && zone);
    // The row ends on the zone and not at the pointer's last position, which shows that the zone's
    // tween took over and ran to its end.
    EXPECT_NEAR(row->transform().position().x, zone->transform().position().x, 1e-3f);
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Vertical"), 1.0f);
}

TEST_F(UiScript, AClickOnAnElementInALockedFadeGroupFailsTheStep) {
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(run(R"([{"at": 0.1, "click": "@Canvas/Locked/Buy"}])", 1.0f));
    EXPECT_NE(world->subsystem<ScriptRunner>().failure().find("not interactable"), std::string::npos);
    EXPECT_TRUE(world->findByPath("Canvas/Status")->activeSelf());
}

TEST_F(UiScript, AClickOnACoveredOrSwitchedOffElementFailsTheStep) {
    ASSERT_TRUE(loaded);
    // The new element is centred at (640, 560) on the screen and covers x 440 to 840. It needs the
    // Image to be hit by touches, and the failure must name it as the element in the way.
    GameObject& cover =
        engine::testing::makeElement(world, *world->findByPath("Canvas"), "Cover", {0, 200}, {400, 100});
    cover.addComponent<Image>();
    EXPECT_FALSE(run(R"([{"at": 0.1, "click": "@Canvas/Play"}])", 1.0f));
    EXPECT_NE(world->subsystem<ScriptRunner>().failure().find("@Canvas/Cover takes the touch"),
              std::string::npos);

    // The cover is switched off first, so that the second failure can come from the inactive
    // target itself and not from what lies over it.
    cover.setActive(false);
    world->findByPath("Canvas/Play")->setActive(false);
    EXPECT_FALSE(run(R"([{"at": 0.1, "click": "@Canvas/Play"}])", 1.0f));
    EXPECT_NE(world->subsystem<ScriptRunner>().failure().find("not active"), std::string::npos);
}

TEST_F(UiScript, AClickOrADragAtAnElementOffTheScreenFailsAndOneHalfOnItPressesItsVisiblePart) {
    ASSERT_TRUE(loaded);
    auto* play = world->findByPath("Canvas/Play")->getComponent<RectTransform>();
    // The centre lands at 640 + 900 = 1540, and a width of 200 gives the range below. The failure
    // message is expected to carry these same numbers.
    play->setAnchoredPosition({900, 200}); // x 1440..1640 on a 1280-wide screen
    EXPECT_FALSE(run(R"([{"at": 0.1, "click": "@Canvas/Play"}])", 1.0f));
    EXPECT_NE(
        world->subsystem<ScriptRunner>().failure().find(
            "click @Canvas/Play is off the screen: its rect (1440, 530) to (1640, 590) lies outside the "
            "1280 x 720 screen"),
        std::string::npos)
        << world->subsystem<ScriptRunner>().failure();

    // The centre falls on x = 1280, right at the screen's edge, so pressing the middle of the
    // whole rect would not do. The step has to aim inside the part from 1180 to 1280.
    play->setAnchoredPosition({640, 200}); // x 1180..1380: its left half shows
    EXPECT_TRUE(run(R"([{"at": 0.1, "click": "@Canvas/Play"},
                        {"expect": {"field": "@Canvas/Volume#Slider", "name": "value", "equals": 0.5}}])",
                    1.0f))
        << world->subsystem<ScriptRunner>().failure();

    // An offset of -500 from the centre height of 360 puts the row's middle at y = -140, below the
    // screen.
    world->findByPath("Canvas/Row")->getComponent<RectTransform>()->setAnchoredPosition({-400, -500});
    EXPECT_FALSE(run(R"([{"at": 0.1, "drag": "@Canvas/Row", "to": "@Canvas/Zone"}])", 1.0f));
    EXPECT_NE(world->subsystem<ScriptRunner>().failure().find("drag @Canvas/Row is off the screen"),
              std::string::npos);
}

TEST_F(UiScript, ADragStartsOnlyWhereTheElementCanBeTouchedAndDragged) {
    ASSERT_TRUE(loaded);
    // Placed at 640 - 400 = 240 and 360 - 250 = 110, which is the point the failure message must
    // report for the start of the drag.
    GameObject& cover =
        engine::testing::makeElement(world, *world->findByPath("Canvas"), "Cover", {-400, -250}, {200, 100});
    cover.addComponent<Image>();
    EXPECT_FALSE(run(R"([{"at": 0.1, "drag": "@Canvas/Row", "to": "@Canvas/Zone"}])", 1.0f));
    EXPECT_NE(
        world->subsystem<ScriptRunner>().failure().find("drag @Canvas/Row: @Canvas/Cover takes the touch at "
                                                        "(240, 110)"),
        std::string::npos)
        << world->subsystem<ScriptRunner>().failure();
    cover.setActive(false);
    EXPECT_FALSE(run(R"([{"at": 0.1, "drag": "@Canvas/Play", "to": "@Canvas/Zone"}])", 1.0f));
    EXPECT_NE(
        world->subsystem<ScriptRunner>().failure().find("drag @Canvas/Play: nothing there can be dragged"),
        std::string::npos);
}

TEST_F(UiScript, HoldPressesAButtonOrAKeyForItsSecondsAndVersionOneHoldsStayButtonPresses) {
    ASSERT_TRUE(loaded);
    ScriptRunner& runner = world->subsystem<ScriptRunner>();
    std::string error;
    // The second and third steps carry no time of their own, so each must wait for the hold before
    // it. The third uses the older form, where hold is a number of seconds beside a button name.
    ASSERT_TRUE(runner.loadText(R"([
        {"at": 0.1, "hold": "Jump", "seconds": 0.5},
        {"hold": "E", "seconds": 0.25},
        {"button": "Run", "hold": 0.2}
    ])",
                                fixtures(), error))
        << error;
    std::vector<std::pair<double, std::string>> seen;
    // 90 frames are 1.5 s, enough for the 0.1 + 0.5 + 0.25 + 0.2 = 1.05 s of the script.
    for (int i = 0; i < 90; ++i) {
        world.step();
        std::string held = std::string(Input::getButton("Jump") ? "J" : "") +
                           (Input::getKey(keys::E) ? "E" : "") + (Input::getButton("Run") ? "R" : "");
        // Stores a state just when it differs from the last one, so the list holds one entry per
        // change with its time. An overlap or a gap between two holds would show up as an extra
        // entry.
        if (seen.empty() || seen.back().second != held)
            seen.push_back({runner.runTime(), held});
    }
    EXPECT_TRUE(runner.complete()) << runner.failure();
    const std::vector<std::string> order = {"", "J", "E", "R", ""};
    // Fatal on purpose, because the checks below index seen by position.
    ASSERT_EQ(seen.size(), order.size()) << seen.back().second << " at " << seen.back().first;
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(seen[i].second, order[i]) << i;
    EXPECT_NEAR(seen[1].first, 0.1, 1.0 / 60 + 1e-6);
    // A hold's start and its end can each fall up to a frame late, so a duration gets two frames
    // of slack where the single start time above gets one.
    EXPECT_NEAR(seen[2].first - seen[1].first, 0.5, 2.0 / 60 + 1e-6) << "Jump is held for half a second";
    EXPECT_NEAR(seen[3].first - seen[2].first, 0.25, 2.0 / 60 + 1e-6) << "the step after a hold waits for it";
    EXPECT_NEAR(seen[4].first - seen[3].first, 0.2, 2.0 / 60 + 1e-6);

    struct Case {
        const char* script;
        const char* message;
    };
    // These mistakes are caught while the script is loaded, before a step runs, and the error text
    // must point at the offending key.
    for (const Case& c :
         {Case{R"([{"hold": "Jump"}])", "\"hold\" needs \"seconds\", 0 or more"},
          Case{R"([{"hold": "Jump", "seconds": -1}])", "\"hold\" needs \"seconds\", 0 or more"},
          Case{R"([{"hold": true, "seconds": 1}])", "\"hold\" names a button"},
          Case{R"([{"hold": "Jump", "seconds": 1, "for": 2}])", "unknown key \"for\""}}) {
        EXPECT_FALSE(runner.loadText(c.script, fixtures(), error)) << c.script;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A well-formed step with an unknown name passes loading and fails when it runs. If loading
    // refused it, run would record a test failure of its own.
    EXPECT_FALSE(run(R"([{"hold": "Nothing", "seconds": 1}])", 1.0f));
    EXPECT_NE(runner.failure().find("hold: no button or key named \"Nothing\""), std::string::npos);
}
