// The laptop orders as story activity 3 of the city, loaded for real. The places stand on the
// city's landmarks: the laptop on the flat's own desk, the Verdant Row stall and the two doors
// (a customer's door against the house front), each with the room its approach volume needs
// (nothing of the city reaches into it but the desk the laptop stands on, its floor is walkable,
// and the player can walk there from the start). Mara's order, offered once Dex has his,
// brings her to her door, and her hand-over completes the activity as Dex's does. The relays'
// events stand in for the player.
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/graphic.h"
#include "game/framework/conditional_trigger_events.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

const std::string kActivity = "Activities/Activity3/";
const std::string kEntries = kActivity + "Flat/Laptop/Screen/Main/CustomerPanel/List/";

class LaptopCity : public ::testing::Test {
protected:
    engine::testing::TestWorld w;

    void SetUp() override {
        Prefs::setInt("Activity", 3);
        Prefs::setInt("UnlockLevel", 3);
        LogCapture log;
        auto op = SceneManager::of(w.engine()).loadScene("Karvossa");
        ASSERT_FALSE(op->failed()) << op->error();
        w.stepSeconds(2.0f); // the controller scene comes in and activity 3 starts
        for (const auto& line : log.lines())
            EXPECT_NE(line.level, LogLevel::Error) << line.message;
        ASSERT_TRUE(at("Activities/Activity3").activeInHierarchy());
    }

    GameObject& at(const std::string& path) {
        GameObject* g = w.engine().findByPath(path);
        EXPECT_NE(g, nullptr) << path;
        return g ? *g : w.engine().createObject("missing " + path);
    }
    void raise(const std::string& path) {
        at(path).getComponent<game::ConditionalTriggerEvents>()->OnEvent();
    }
    bool completed() { return at("HUD/MissionCompletePanel").activeSelf(); }
};

bool underCity(const GameObject& g) {
    for (const GameObject* p = &g; p; p = p->parent())
        if (p->name == "City" && !p->parent())
            return true;
    return false;
}

TEST_F(LaptopCity, EachPlaceHasTheRoomItsApproachNeedsAndCanBeWalkedTo) {
    const Vec3 start = at("Player").transform().position();
    // The laptop's approach reaches over the front of the desk it stands on, by design; nothing
    // else of the city may reach into any of the volumes.
    const GameObject& computer = at(kActivity + "Flat/Laptop/Computer");
    const auto desk = Physics::raycast(computer.transform().position() + Vec3(0, 0.3f, 0), Vec3(0, -1, 0),
                                       1.0f, kAllLayers, TriggerHandling::Ignore);
    ASSERT_TRUE(desk) << "nothing under the laptop";
    EXPECT_TRUE(underCity(desk->collider->gameObject())) << desk->collider->gameObject().path();
    EXPECT_NEAR(desk->point.y, computer.transform().position().y - 0.01f, 0.02f)
        << "the laptop stands on the desk";

    for (const char* place : {"Flat/Laptop", "VerdantRow/Supplier", "DexsDoor/Dex", "MarasDoor/Mara"}) {
        SCOPED_TRACE(place);
        const GameObject& approach = at(kActivity + place + "/Approach");
        const auto* volume = approach.getComponent<BoxCollider>();
        ASSERT_TRUE(volume && volume->isTrigger());
        const Transform& t = approach.transform();
        const Vec3 centre = t.position() + t.rotation() * volume->center();
        const Vec3 half = volume->size() * 0.5f;
        // Lifted off the floor it stands on (the pavement or the flat's floor is no obstacle).
        const Vec3 lifted = centre + Vec3(0, 0.1f, 0);
        const Vec3 shrunk = half - Vec3(0.01f, 0.1f, 0.01f);
        for (Collider* c :
             Physics::overlapBox(lifted, shrunk, t.rotation(), kAllLayers, TriggerHandling::Ignore)) {
            if (c == desk->collider)
                continue;
            const GameObject& g = c->gameObject();
            if (underCity(g))
                ADD_FAILURE() << g.path() << " reaches into the approach volume";
        }
        // A customer's own door goes against the house front, not out on the pavement.
        if (GameObject* door = w.engine().findByPath(kActivity + place + "/Door")) {
            const Transform& d = door->transform();
            const auto wall =
                Physics::raycast(d.position(), -d.forward(), 1.0f, kAllLayers, TriggerHandling::Ignore);
            ASSERT_TRUE(wall) << "no house behind the door";
            EXPECT_TRUE(underCity(wall->collider->gameObject()));
            EXPECT_LT(wall->distance, 0.3f) << "the door stands off the house front";
        }
        const Vec3 floor = centre - Vec3(0, half.y, 0);
        const auto onMesh = Navigation::samplePosition(floor, 0.5f, kNavAllAreas);
        ASSERT_TRUE(onMesh) << "the volume's floor is not walkable";
        EXPECT_EQ(Navigation::calculatePath(start, onMesh->position).status, NavPathStatus::Complete);
    }
}

TEST_F(LaptopCity, MarasOrderBringsHerToHerDoorAndHerHandOverCompletesTheActivity) {
    EXPECT_FALSE(at(kEntries + "Mara").activeSelf());
    // Dex's goods have gone over: his completion offers Mara's order and completes the activity
    // two seconds later.
    raise(kActivity + "DexsDoor/Dex");
    EXPECT_TRUE(at(kEntries + "Mara").activeSelf());
    EXPECT_EQ(Prefs::getInt("UnlockLevel"), 4);
    w.stepSeconds(2.1f);
    ASSERT_TRUE(completed());
    EXPECT_EQ(at("HUD/MissionCompletePanel/Reward").getComponent<Text>()->text, "X250");

    // Played on: her order taken, she waits at her door; her hand-over completes it too.
    at("HUD/MissionCompletePanel").setActive(false);
    Time::setTimeScale(1.0f);
    EXPECT_FALSE(at(kActivity + "MarasDoor/Mara").activeSelf());
    raise(kEntries + "Mara");
    EXPECT_TRUE(at(kActivity + "MarasDoor/Mara").activeSelf());
    raise(kActivity + "MarasDoor/Mara");
    w.stepSeconds(1.9f);
    EXPECT_FALSE(completed());
    w.stepSeconds(0.2f);
    EXPECT_TRUE(completed());
}

} // namespace
