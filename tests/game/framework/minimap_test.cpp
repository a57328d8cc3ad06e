// The map's target choice, the minimap's blips, route state and objective, and the full map.
#include "tests/support/framework_fixture.h"

#include "engine/city/map_view.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"
#include "game/framework/full_map.h"
#include "game/framework/map_marker.h"
#include "game/framework/map_objective.h"
#include "game/framework/minimap.h"

using namespace engine;
using namespace game;
using game::testing::FrameworkTest;

TEST(MapTargetChoice, TheObjectiveWinsThenPriorityThenNearness) {
    const Vec3 player(0, 0, 0);
    // Each candidate holds a position, a priority and an id; the id is what the choice returns.
    const std::vector<MapTargetCandidate> mixed = {
        {{50, 0, 0}, 1, 10}, // a customer far off
        {{5, 0, 0}, 1, 11},  // a customer near
        {{90, 0, 0}, 2, 12}, // the supplier, far but first while goods wait
    };
    const std::vector<MapTargetCandidate> customers = {mixed[0], mixed[1]};
    struct Case {
        const char* what;
        std::vector<MapTargetCandidate> candidates;
        std::optional<int> objective;
        std::optional<int> chosen;
    };
    // In the heights case candidate 1 is 40 up but only 3 away on the ground, against 4 for
    // candidate 2, so it wins; a distance with height would be about 40.1 and lose. The
    // objective's -1 matches no candidate's id, so it is returned as given and not looked up in
    // the list.
    const Case cases[] = {
        {"nothing to go to", {}, std::nullopt, std::nullopt},
        {"the higher priority however far", mixed, std::nullopt, 12},
        {"the nearest of equals", customers, std::nullopt, 11},
        {"heights do not count", {{{0, 40, 3}, 0, 1}, {{4, 0, 0}, 0, 2}}, std::nullopt, 1},
        {"the objective over everything", mixed, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseMapTarget(player, c.candidates, c.objective), c.chosen) << c.what;
}

class MinimapTest : public FrameworkTest {
protected:
    void SetUp() override {
        buildController();
        GameObject& hud = world.create("Guide");
        map = &hud.addComponent<Minimap>();
        GameObject& viewObject = world.create("Minimap");
        viewObject.addComponent<RectTransform>();
        view = &viewObject.addComponent<MapView>();
        GameObject& label = world.create("NoRoute");
        // The label starts switched off, so finding it active later proves that the map switched
        // it on.
        label.setActive(false);
        map->View = view;
        map->NoRouteLabel = &label;
        view->setViewRect({{0, 0}, {200, 200}});
    }
    // The object's name matters as well as its place: the map reports it as TargetName when the
    // marker is chosen. Passing target as false gives a marker that is drawn but that no test here
    // expects to be routed to.
    MapMarker& marker(const char* name, Vec3 at, MapMarkerKind kind, bool target) {
        GameObject& o = world.create(name);
        o.transform().setPosition(at);
        MapMarker& m = o.addComponent<MapMarker>();
        m.Kind = kind;
        m.Target = target;
        return m;
    }
    Minimap* map = nullptr;
    MapView* view = nullptr;
};

TEST_F(MinimapTest, MarkedThingsInRangeBecomeBlipsWithThePlayerArrowOnTop) {
    marker("Shop", {30, 0, 0}, MapMarkerKind::Place, false);
    MapMarker& enemy = marker("Enemy", {200, 0, 0}, MapMarkerKind::Enemy, false);
    // The enemy stands 200 away with a range of 60, so it is left out until it moves closer.
    enemy.Range = 60.0f;
    MapMarker& hidden = marker("Hidden", {10, 0, 0}, MapMarkerKind::Car, false);
    hidden.Shown = false;
    world.step();
    // An ASSERT stops the test here, because indexing or calling back() on an empty list would be
    // undefined.
    ASSERT_EQ(view->blips.size(), 2u) << "the shop and the player; the enemy is out of range";
    EXPECT_EQ(view->blips[0].position, Vec2(30, 0));
    EXPECT_EQ(view->blips[0].color, MapMarker::kindColor(MapMarkerKind::Place));
    EXPECT_EQ(view->blips.back().shape, BlipShape::Arrow);

    // At 40 the enemy is inside its range of 60. The hidden car swaps its reason for being left
    // out: Shown is now true but its object is off, so both conditions have to hold for a blip.
    // That gives shop, enemy and player, 3 in all.
    enemy.transform().setPosition({40, 0, 0});
    hidden.gameObject().setActive(false);
    hidden.Shown = true;
    world.step();
    EXPECT_EQ(view->blips.size(), 3u) << "the enemy came in range; a switched-off object shows nothing";
}

TEST_F(MinimapTest, WithoutAWayThereTheHudSaysNoRouteAndTheObjectiveTakesOver) {
    MapMarker& customer = marker("Customer", {40, 0, 0}, MapMarkerKind::Customer, true);
    world.step();
    EXPECT_EQ(map->TargetName, "Customer");
    EXPECT_EQ(map->RouteState, "NoRoute") << "this world has no navigation mesh";
    EXPECT_TRUE(map->NoRouteLabel->activeSelf());
    EXPECT_NEAR(map->TargetDistance, 40.0f, 1e-3f);

    // In a car the route is searched again, along the lanes (this world has no city either).
    const int searches = map->RouteSearches;
    // The counter was read before the context changes, so a rise of exactly 1 shows that the
    // switch itself forces one new search, although neither the target nor the player moved.
    world->subsystem<InputSystem>().setBaseContext("InCar");
    world.step();
    EXPECT_EQ(map->RouteSearches, searches + 1);
    EXPECT_EQ(map->RouteState, "NoRoute");
    world->subsystem<InputSystem>().setBaseContext("OnFoot");

    GameObject& step = world.create("ReachTheGate");
    step.transform().setPosition({0, 0, -25});
    // The objective is a bare transform with no MapMarker, yet it becomes the target and gets a
    // blip of its own.
    map->SetObjectiveTarget(&step.transform());
    world.step();
    EXPECT_EQ(map->TargetName, "ReachTheGate");
    EXPECT_EQ(view->blips.size(), 3u) << "the customer, the objective and the player";

    map->ClearObjectiveTarget();
    // A level's step points the route through its MapObjective, while that is switched on.
    GameObject& gate = world.create("Gate");
    // The gate stays off while its component is added and WhileActive is set, so that switching it
    // on finds the flag already in place.
    gate.setActive(false);
    gate.transform().setPosition({0, 0, 30});
    gate.addComponent<MapObjective>().WhileActive = true;
    gate.setActive(true);
    world.step();
    EXPECT_EQ(map->TargetName, "Gate");
    // With the gate off the objective is gone, and hiding the customer removes the last marked
    // target. The state is then "None", for nothing to go to, as opposed to "NoRoute", for a
    // target that cannot be reached, and the label goes away with it.
    gate.setActive(false);
    customer.Shown = false;
    world.step();
    EXPECT_EQ(map->TargetName, "");
    EXPECT_EQ(map->RouteState, "None");
    EXPECT_FALSE(map->NoRouteLabel->activeSelf());
}

TEST_F(MinimapTest, TheMapButtonOpensTheFullMapWhichHoldsTheGameAndClosesOnTheSameButton) {
    GameObject& screen = world.create("MapScreen");
    // The screen begins switched off with the view as its child, as it would be before the player
    // first opens the map.
    screen.setActive(false);
    FullMap& full = screen.addComponent<FullMap>();
    GameObject& bigObject = world.create("View", &screen);
    bigObject.addComponent<RectTransform>();
    MapView& big = bigObject.addComponent<MapView>();
    big.setViewRect({{0, 0}, {1000, 600}});
    full.View = &big;
    map->FullScreen = &full;
    marker("Shop", {30, 0, 0}, MapMarkerKind::Place, false);
    world.step();

    InputSystem& in = world->subsystem<InputSystem>();
    in.pressScriptedButton("Map", 0.0f);
    world.step();
    ASSERT_TRUE(full.IsOpen());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    // The full map has to keep updating at a time scale of 0, or it could neither draw its blips
    // nor hear the button that closes it.
    world.step();
    EXPECT_TRUE(full.IsOpen()) << "the press that opened it does not close it";
    EXPECT_EQ(big.blips.size(), 2u) << "the shop and the player";
    EXPECT_FLOAT_EQ(big.heading, 0.0f);

    in.pressScriptedButton("MapZoomOut", 0.0f);
    // The scripted press is acted on in the next step, so this still reads the width from before
    // the zoom. One press multiplies it by ZoomStep once.
    const float across = big.metresAcross;
    world.step();
    EXPECT_NEAR(big.metresAcross, across * full.ZoomStep, 1e-3f);

    in.pressScriptedButton("Map", 0.0f);
    world.step();
    EXPECT_FALSE(full.IsOpen());
    // Closing has to put the time scale back, since the game would otherwise stay frozen behind a
    // closed map.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}
