/*
 * Plays JSON input scripts against a fixture scene and checks both what they do to the scene and
 * why they fail. The test class loads the scene in its constructor; run() then hands a script to
 * ScriptRunner and steps the world until the script completes, fails or runs out of time. The two
 * behaviours below give a drag something to act on: the zone marks the row as reached, and from
 * then on the row ignores the pointer.
 */
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/script_steps.h"
#include "engine/reflect/reflect.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/script_runner.h"
#include "engine/tween/tween.h"
#include "engine/ui/collider_2d.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/ui/ui_support.h"

#include <gtest/gtest.h>

using namespace engine;
using engine::testing::TestWorld;

namespace {

// A row that follows the pointer and glides home when it is let go anywhere but a zone.
struct UiTestDraggable : Behaviour, BeginDragHandler, DragHandler, EndDragHandler {
    // Set from outside by the drop zone. While it is true neither a drag nor the release moves the
    // row, so neither can pull it off the zone.
    bool reached = false;
    Vec3 home{0.0f};
    void start() override { home = transform().position(); }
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
        taken = true;
        // Marked before the tween starts: the pointer is usually still down at this moment, and
        // its next drag event would otherwise move the row back.
        row->reached = true;
        // The callback runs 0.3 s later, so it holds copies of the reference and the name instead
        // of reaching through this zone or the row.
        Ref<Text> l = label;
        const std::string name = other.gameObject().name;
        tween::move(row->transform(), transform().position(), 0.3f).onComplete([l, name] {
            if (Text* t = l.get())
                t->text = "Dropped " + name;
        });
    }
};

KARVOSSA_REFLECT(UiTestTypes) {
    reflect::Class<UiTestDraggable>("UiTestDraggable").base<Behaviour>();
    reflect::Class<UiTestDropZone>("UiTestDropZone").base<Behaviour>().field("label", &UiTestDropZone::label);
}

std::string fixtures() {
    return KARVOSSA_SOURCE_DIR "/tests/engine/ui/fixtures";
}

class UiScript : public ::testing::Test {
protected:
    UiScript() {
        registerInputScriptSteps();
        SceneManager& scenes = SceneManager::of(world.engine());
        scenes.setContentDir(fixtures());
        auto op = scenes.loadScene("ui_fixture");
        scenes.finishPendingNow();
        // Only recorded here, because a fatal gtest assertion cannot be used in a constructor;
        // each test asserts it first.
        loaded = op->scene() != nullptr;
    }
    bool run(const std::string& text, float seconds) {
        ScriptRunner& runner = world->subsystem<ScriptRunner>();
        std::string error;
        if (!runner.loadText(text, fixtures(), error)) {
            // Tests that expect a script to fail also get false from here, so a script that does
            // not even load has to be reported separately.
            ADD_FAILURE() << error;
            return false;
        }
        // Counts 60 steps to the second, so 5 s allows at most 300. A script still unfinished by
        // then makes run() return false.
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
    GameObject& cover =
        engine::testing::makeElement(world, *world->findByPath("Canvas"), "Cover", {0, 200}, {400, 100});
    cover.addComponent<Image>();
    EXPECT_FALSE(run(R"([{"at": 0.1, "click": "@Canvas/Play"}])", 1.0f));
    EXPECT_NE(world->subsystem<ScriptRunner>().failure().find("@Canvas/Cover takes the touch"),
              std::string::npos);

    // With the cover gone, the button's own inactive state is the one reason left for the second
    // script to fail.
    cover.setActive(false);
    world->findByPath("Canvas/Play")->setActive(false);
    EXPECT_FALSE(run(R"([{"at": 0.1, "click": "@Canvas/Play"}])", 1.0f));
    EXPECT_NE(world->subsystem<ScriptRunner>().failure().find("not active"), std::string::npos);
}
