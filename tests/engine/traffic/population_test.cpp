// The live counters: the number of registered clean-up components of each kind, falling by
// exactly one for each AI removed, however it was removed.
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/traffic/ai_cleanup.h"
#include "engine/traffic/traffic_system.h"
#include "tests/support/test_world.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;

namespace {

// Three cars and three walkers, registered and awake once the constructor is done. The world must
// stay declared before traffic, because members are initialised in that order and the reference is
// taken from the world.
struct Crowd {
    engine::testing::TestWorld world;
    TrafficSystem& traffic;
    std::vector<GameObject*> cars, people;
    Crowd() : traffic(world->subsystem<TrafficSystem>()) {
        for (int i = 0; i < 3; ++i) {
            GameObject& c = world.create("Car" + std::to_string(i));
            // A child that the last way of removal can record as the root in place of the car.
            world.create("Wheel", &c);
            c.addComponent<AICleanup>(TrafficKind::Vehicle);
            cars.push_back(&c);
            GameObject& p = world.create("Walker" + std::to_string(i));
            p.addComponent<AICleanup>(TrafficKind::Pedestrian);
            people.push_back(&p);
        }
        world.step();
    }
};

} // namespace

TEST(TrafficCounters, CountTheLiveAIsOfEachKind) {
    Crowd c;
    EXPECT_EQ(c.traffic.liveVehicles(), 3);
    EXPECT_EQ(c.traffic.livePedestrians(), 3);
    // A copy that has not woken yet is not counted; it is once it wakes.
    GameObject& held = c.world->createObject("Sleeper");
    // Made inactive before the component is added, so that the component does not wake on being
    // added.
    held.setActive(false);
    held.addComponent<AICleanup>(TrafficKind::Pedestrian);
    c.world.step();
    EXPECT_EQ(c.traffic.livePedestrians(), 3);
    held.setActive(true);
    // No step in between: the count rises as soon as the object is activated.
    EXPECT_EQ(c.traffic.livePedestrians(), 4);
}

TEST(TrafficCounters, FallByExactlyOnePerRemovedAIHoweverItWent) {
    struct Way {
        const char* what;
        std::function<void(Crowd&)> remove;
    };
    const Way ways[] = {
        {"its root destroyed", [](Crowd& c) { c.world->destroy(c.cars[0]); }},
        {"its root destroyed twice in one frame",
         [](Crowd& c) {
             c.world->destroy(c.cars[0]);
             c.world->destroy(c.cars[0]);
         }},
        {"removed by its clean-up and destroyed as well (a kill and the spawner in one frame)",
         [](Crowd& c) {
             c.cars[0]->getComponent<AICleanup>()->removeAI();
             c.world->destroy(c.cars[0]);
         }},
        {"removed after a delay", [](Crowd& c) { c.cars[0]->getComponent<AICleanup>()->removeAI(3.0f); }},
        {"its clean-up component destroyed alone",
         [](Crowd& c) { c.world->destroy(c.cars[0]->getComponent<AICleanup>()); }},
        {"a root recorded elsewhere destroyed",
         [](Crowd& c) {
             AICleanup* cleanup = c.cars[0]->getComponent<AICleanup>();
             // The car itself is not destroyed here. The count has to fall because the recorded
             // root goes, although the component sits on another object.
             cleanup->root = c.cars[0]->findChild("Wheel");
             c.world->destroy(c.cars[0]->findChild("Wheel"));
         }},
    };
    for (const Way& w : ways) {
        // A new crowd for each way, so that the expected count is 3 - 1 = 2 every time and no
        // removal affects the next.
        Crowd c;
        w.remove(c);
        // Longer than the 3 s of the delayed removal.
        c.world.stepSeconds(3.5f);
        EXPECT_EQ(c.traffic.liveVehicles(), 2) << w.what;
        EXPECT_EQ(c.traffic.livePedestrians(), 3) << w.what;
        // Another second would show a late second decrement, for instance when a car was both
        // removed and destroyed.
        c.world.stepSeconds(1.0f);
        EXPECT_EQ(c.traffic.liveVehicles(), 2) << w.what << ": and not again";
    }
}

TEST(TrafficCounters, AreEmptyOnceTheSceneIsUnloaded) {
    Crowd c;
    // Nobody is removed one by one here; the counts must reach zero through the unloading alone.
    c.world->unloadScene(*c.cars[0]->scene());
    c.world.step();
    EXPECT_EQ(c.traffic.liveVehicles(), 0);
    EXPECT_EQ(c.traffic.livePedestrians(), 0);
}
