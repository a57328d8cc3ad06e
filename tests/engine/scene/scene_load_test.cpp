/*
 * Loads fixture scenes through the scene manager and compares the objects, field values, event
 * calls, life-cycle order and log lines that result. Tests about content call loadNow(), which
 * switches the scene in at once. Tests about timing call loadScene() or loadSceneAsync() and then
 * step the world, because there the switch belongs to the frame loop. Holder::Instance and
 * Recorder::log are static, and the SceneTest constructor resets them before a test body runs. The
 * expected numbers mirror the fixture files, so the two have to change together.
 */
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/scene/assets.h"
#include "tests/engine/scene/scene_fixture.h"

#include <algorithm>

using namespace engine;
using namespace scenetest;

namespace {

class SceneLoad : public SceneTest {};

// Asks the engine's own search rather than Holder::Instance, so a copy that failed to remove
// itself is counted even though the static still names the first one.
int holderCount(Engine& e) {
    return static_cast<int>(e.findObjectsOfType<Holder>(true).size());
}

} // namespace

TEST_F(SceneLoad, ObjectsComponentsAndEveryFieldKindComeFromTheFile) {
    // Stops here if the load failed, since the lines below dereference what it made.
    ASSERT_NE(loadNow("Market"), nullptr);
    GameObject* city = world->findByPath("City");
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->tag, "Respawn");
    EXPECT_EQ(city->layer, world->settings().layerIndex("Ground"));
    EXPECT_NEAR(city->transform().localPosition().z, 3.0f, 1e-5f);
    EXPECT_NEAR(city->transform().localScale().x, 2.0f, 1e-5f);
    ASSERT_EQ(city->children().size(), 2u);
    EXPECT_EQ(city->children()[0]->name, "Supplier") << "children keep file order";

    Shop* shop = component<Shop>("City/Supplier");
    ASSERT_NE(shop, nullptr);
    GameObject* door = world->findByPath("City/Door");
    // The expected values differ from the defaults in Shop (Cash 200, Price 1.5, Open true, level
    // 1), so a field the loader skipped would show up here.
    EXPECT_EQ(shop->Cash, 50);
    EXPECT_FLOAT_EQ(shop->Price, 2.25f);
    EXPECT_FALSE(shop->Open);
    EXPECT_EQ(shop->Title, "Corner");
    EXPECT_EQ(shop->Stock, Drug::Herion);
    EXPECT_EQ(shop->Spot, Vec3(1, 0, -1));
    EXPECT_NEAR(eulerAngles(shop->Facing).y, 45.0f, 1e-3f);
    // The alpha is an eight-bit channel scaled to 0..1: 128 / 255 is about 0.502.
    EXPECT_NEAR(shop->Tint.a, 128.0f / 255.0f, 1e-5f);
    EXPECT_EQ(shop->Counts, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(shop->Orders.size(), 1u);
    EXPECT_EQ(shop->Orders[0].drugType, Drug::BathSalt) << "an enum by number";
    EXPECT_EQ(shop->Orders[0].Spot.get(), &door->transform());
    ASSERT_NE(shop->Current, nullptr);
    EXPECT_EQ(shop->Current->Quantity, 7);
    EXPECT_EQ(shop->Door.get(), door);
    EXPECT_EQ(shop->Point.get(), &door->transform()) << "an object given where a Transform is expected";
    EXPECT_EQ(shop->Partner.get(), component<BigShop>("Rival")) << "a subclass fits a reference to its base";
    EXPECT_EQ(shop->RowTemplate.path, "market/row");
    EXPECT_FALSE(shop->RowTemplate.object.wasSet()) << "a template file is not a live object";
    ASSERT_TRUE(shop->Probe);
    EXPECT_FLOAT_EQ(shop->Probe->Radius, 0.3f);
    // The member level is not registered itself. Only the property "Level" is, so a 3 here can
    // have come only through SetLevel().
    EXPECT_EQ(shop->level, 3) << "a property is written through its setter";

    GameObject* rival = world->findByPath("Rival");
    // The object's own active switch and the component's enabled switch are separate, and the file
    // turns both off.
    EXPECT_FALSE(rival->activeSelf());
    EXPECT_FALSE(rival->getComponent<BigShop>()->enabled());
}

// OnBuy holds three calls, made by one invoke(): Pay with 5 on the supplier, Go on Rival, and
// SetActive on the door. OnPaid carries an int of its own.
TEST_F(SceneLoad, AuthoredEventsCallTheirTargetsWithTheirConstantArguments) {
    loadNow("Market");
    Shop* shop = component<Shop>("City/Supplier");
    BigShop* rival = component<BigShop>("Rival");
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->OnBuy.persistentCallCount(), 3u);
    EXPECT_EQ(shop->OnBuy.persistentCallInfo(1).target, "@Rival#BigShop");
    shop->OnBuy.invoke();
    // Cash starts at 50 in the file and Pay(5) leaves 45.
    EXPECT_EQ(shop->Cash, 45);
    // Rival is inactive and its BigShop is disabled, yet the event still reaches it. Activity does
    // not gate authored calls.
    EXPECT_EQ(rival->calls, (std::vector<std::string>{"Go Door"}))
        << "the object argument resolves to its Transform";
    EXPECT_FALSE(world->findByPath("City/Door")->activeSelf()) << "GameObject.SetActive is an operation";
    shop->OnPaid.invoke(7);
    // Rival keeps the default Cash of 200, and 200 - 7 is 193.
    EXPECT_EQ(rival->Cash, 193) << "a call without an argument receives the event's own";
}

// Row1 is an instance of a template, and references in it resolve in two ways. One written as an
// override in the scene may name any scene object, here the supplier. One written in the template
// names an object of the template and must end up on this instance's own Label.
TEST_F(SceneLoad, ATemplateEntryIsMadeWithItsOverridesAndItsReferencesPointInsideTheInstance) {
    loadNow("Market");
    GameObject* row = world->findByPath("Row1");
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(row->transform().localPosition().y, 5.0f, 1e-5f);
    Shop* shop = row->getComponent<Shop>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->Cash, 9) << "override";
    EXPECT_EQ(shop->Current->Quantity, 2) << "the template's own value stays where no override is given";
    EXPECT_EQ(shop->Partner.get(), component<Shop>("City/Supplier")) << "overrides resolve in the scene";
    EXPECT_EQ(shop->Door.get(), world->findByPath("Row1/Label"));
    EXPECT_FALSE(world->findByPath("Row1/Label")->activeSelf());
    shop->OnBuy.invoke();
    // "Note" is registered twice, for a string and for a float. The text argument has to pick the
    // string form, otherwise the entry would begin with "NoteNumber".
    EXPECT_EQ(shop->calls, (std::vector<std::string>{"Note row"}));
}

TEST_F(SceneLoad, NothingWakesUpBeforeTheSceneIsSwitchedInAndEveryAwakeComesBeforeAnyStart) {
    auto op = scenes().loadScene("Life");
    // Failure can be asked about before any frame has run, while the objects stay asleep and out
    // of searches until the switch.
    ASSERT_FALSE(op->failed());
    EXPECT_TRUE(Recorder::log.empty());
    EXPECT_EQ(world->find("A"), nullptr) << "a scene being loaded is not searched";
    world.step();
    EXPECT_TRUE(op->isDone());
    world.step();
    // The log is read only after two frames, so the order of the calls is fixed but not the frame
    // in which a call falls. An object's enable follows its own awake directly, before the next
    // object wakes, while the starts wait until the last enable is over.
    EXPECT_EQ(Recorder::log,
              (std::vector<std::string>{"a.awake", "a.enable", "b.awake", "b.enable", "c.awake", "c.enable",
                                        "a.start", "b.start", "c.start"}));
}

TEST_F(SceneLoad, ABrokenSceneIsRefusedWholeWithOneLineNamingTheFileTheObjectAndTheField) {
    // A scene to load and the fragments its error must contain. Fragments are looked up one by
    // one, so the rest of the wording may change freely.
    struct Case {
        const char* scene;
        std::vector<const char*> said;
    };
    // Columns are positions in the fixture's text, so reformatting such a file breaks its case.
    // For faults inside a template the message is a chain: the scene's field, the template, its
    // file, then the object and field in that file.
    const std::vector<Case> cases = {
        {"bad_json", {"bad_json.scene.json", "not valid JSON", "line 1"}},
        {"bad_number", {"bad_number.scene.json", "line 1, column 80", "number overflow parsing '1e400'"}},
        {"bad_deep", {"bad_deep.scene.json", "line 1, column 331", "nested deeper than 256 levels"}},
        {"bad_template_number",
         {"object \"A\"", "Shop.RowTemplate", "overflow.template.json", "line 1, column 63", "number overflow"}},
        {"bad_key", {"bad_key.scene.json", "object \"A\"", "unknown key \"chidren\""}},
        {"bad_type", {"object \"A/B\"", "unknown component type \"Shopp\""}},
        {"bad_abstract", {"object \"A\"", "\"Abstract\" is abstract"}},
        {"bad_field", {"object \"A\"", "Shop has no field \"Csh\""}},
        {"bad_value", {"object \"A\"", "Shop.Cash: expects a whole number, got \"lots\""}},
        {"bad_nested", {"Shop.Orders[1].Quantity: expects a whole number"}},
        {"bad_enum", {"Shop.Stock: expects a Drug (Marijuana, BathSalt, Herion"}},
        {"bad_readonly", {"Shop.Count: is read-only"}},
        {"bad_reference", {"Shop.Door: no object \"Nowhere\" in this scene"}},
        {"bad_reference_kind", {"Shop.Partner: expects a reference to a Shop; @B (a GameObject) is not one"}},
        {"bad_op", {"Shop.OnBuy[0]: Shop has no operation \"Sell\""}},
        {"bad_arg", {"Shop.OnBuy[0]: Shop.Pay takes int; got \"five\""}},
        {"bad_template", {"object \"B\"", "no template \"market/none\""}},
        {"bad_template_file",
         {"Shop.RowTemplate", "template \"market/broken\" does not load", "broken.template.json",
          "object \"Broken/Inner\"", "no field \"Csh\""}},
        {"bad_template_name", {"\"../scenes/Base\" is not a valid template name"}},
        {"bad_template_loop", {"template \"market/loop\" includes itself"}},
        {"bad_override", {"object \"A\"", "the template has no object \"Nope\""}},
        {"bad_asset", {"Shop.Probe: no asset \"missing\""}},
        {"bad_tag", {"unknown tag \"Nope\""}},
        {"bad_layer", {"unknown layer \"Nope\""}},
    };
    // Base gives the refused loads something to damage. It must have no object called "A", because
    // the check below looks for that name as a leftover.
    loadNow("Base");
    for (const auto& c : cases) {
        // A new capture for each case keeps the count below free of lines from earlier cases.
        LogCapture log;
        auto op = scenes().loadScene(c.scene);
        scenes().finishPendingNow();
        world.step();
        EXPECT_TRUE(op->failed()) << c.scene;
        // A refused load is failed and not done, so code waiting on isDone() alone would not
        // notice the refusal.
        EXPECT_FALSE(op->isDone()) << c.scene;
        const auto lines = log.lines();
        // Counts lines rather than only looking for one, so a loader that reported the same fault
        // at two levels would fail here.
        const auto refused = std::count_if(lines.begin(), lines.end(), [](const LogLine& l) {
            return l.level == LogLevel::Error && l.message.find("refused") != std::string::npos;
        });
        EXPECT_EQ(refused, 1) << c.scene;
        for (const char* s : c.said)
            EXPECT_TRUE(log.contains(LogLevel::Error, s))
                << c.scene << " should say " << s << "; said: " << op->error();
        EXPECT_NE(scenes().loadedScene("Base"), nullptr) << c.scene << ": the loaded scene stays";
        EXPECT_EQ(world->activeScene(), scenes().loadedScene("Base")) << c.scene;
        EXPECT_EQ(world->findByPath("A"), nullptr) << c.scene << ": nothing of the refused scene is left";
        EXPECT_EQ(world->loadedScenes().size(), 1u) << c.scene;
    }
}

// The async route builds its scene over several frames, so the refusal must also hold when frames
// pass between the request and the result. Base is what a successful single load would have
// replaced.
TEST_F(SceneLoad, AnAsyncLoadOfABrokenSceneFailsWithoutTouchingTheLoadedScenes) {
    loadNow("Base");
    auto op = scenes().loadSceneAsync("bad_field");
    world.step(3);
    EXPECT_TRUE(op->failed());
    EXPECT_FALSE(op->isDone());
    EXPECT_NE(scenes().loadedScene("Base"), nullptr);
}

TEST_F(SceneLoad, AssetsAreLoadedOncePerRunAndSharedByEveryReference) {
    loadNow("Market");
    Shop* shop = component<Shop>("City/Supplier");
    BigShop* rival = component<BigShop>("Rival");
    ASSERT_TRUE(shop->Probe && rival->Probe);
    // Comparing addresses, not values, is what shows that both shops hold the same loaded object.
    EXPECT_EQ(shop->Probe.get(), rival->Probe.get());
    EXPECT_EQ(Assets::of(world.engine()).loadedCount(), 1u);
    EXPECT_EQ(shop->Probe->Layers, (std::vector<std::string>{"Ground", "Default"}));
    // Written through one shop's reference, this changes the shared asset, which the scene reload
    // below does not read again: 9 stays instead of the file's 0.3.
    shop->Probe->Radius = 9.0f;

    scenes().loadScene("Market");
    world.step();
    Shop* again = component<Shop>("City/Supplier");
    ASSERT_NE(again, shop);
    EXPECT_FLOAT_EQ(again->Probe->Radius, 9.0f) << "a change made while playing lasts until the run ends";

    world.restart();
    // The restarted run needs its content folder set again before the fixtures can be found.
    scenes().setContentDir(fixtures());
    loadNow("Market");
    EXPECT_FLOAT_EQ(component<Shop>("City/Supplier")->Probe->Radius, 0.3f)
        << "a new run reads the file again";
}

TEST_F(SceneLoad, AnAsyncLoadGrowsItsProgressWithTheObjectsMadeAndReportsDoneAFrameLater) {
    loadNow("Base");
    // Two objects a frame spreads the five objects of the scene over three frames: 2, 4, then 5.
    scenes().setObjectsPerFrame(2);
    auto op = scenes().loadSceneAsync("Five");
    // One frame's readings, taken together after the step so that progress, visibility and the
    // fate of Base can be compared for the same moment.
    struct Seen {
        float progress;
        bool done;
        bool visible;
        bool baseLoaded;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 5; ++i) {
        world.step();
        seen.push_back({op->progress(), op->isDone(), world->find("Four") != nullptr,
                        scenes().loadedScene("Base") != nullptr});
    }
    // Making objects accounts for the first 0.9 of the progress: 0.9 * 2 / 5 = 0.36, 0.9 * 4 / 5 =
    // 0.72, then 0.9 with all five made. The jump to 1 comes with the switch in the fourth frame,
    // and the fifth shows that it stays there.
    const std::vector<float> progress = {0.9f * 2 / 5, 0.9f * 4 / 5, 0.9f, 1.0f, 1.0f};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i].progress, progress[i], 1e-5f) << "frame " << i;
        EXPECT_EQ(seen[i].done, i >= 3) << "frame " << i;
        EXPECT_EQ(seen[i].visible, i >= 3) << "frame " << i;
        EXPECT_EQ(seen[i].baseLoaded, i < 3)
            << "frame " << i << ": a single load replaces Base when it switches in";
    }
    EXPECT_EQ(world->activeScene()->name(), "Five");
}

TEST_F(SceneLoad, PersistentObjectsSurviveSingleLoads) {
    loadNow("Keep");
    // Ref turns false once its target is destroyed, which lets the test ask about Plain after the
    // load. A raw pointer would dangle.
    Ref<GameObject> kept = world->findByPath("Kept");
    Ref<GameObject> plain = world->findByPath("Plain");
    ASSERT_TRUE(kept && plain);
    // The move to the persistent scene is already over when loadNow() returns and needs no further
    // frame.
    EXPECT_TRUE(kept->scene()->isPersistent());
    scenes().loadScene("Other");
    world.step();
    EXPECT_TRUE(kept);
    // Children travel with the object that was marked.
    EXPECT_NE(kept->findChild("Child"), nullptr);
    EXPECT_FALSE(plain);
    EXPECT_EQ(world->activeScene()->name(), "Other");
    const auto loaded = world->loadedScenes();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_TRUE(loaded.back()->isPersistent()) << "the persistent scene is searched last";
}

TEST_F(SceneLoad, AHolderRemovesTheCopiesThatArriveWithLaterScenes) {
    loadNow("Hold");
    Holder* first = Holder::Instance.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Recorder::log.front(), "next.awake")
        << "a root moving to the persistent scene skips none of the others";
    scenes().loadScene("Hold");
    world.step(2);
    // Both copies come from the same file and carry the same Serial, so only the address tells the
    // first from the second.
    EXPECT_EQ(Holder::Instance.get(), first);
    EXPECT_EQ(holderCount(world.engine()), 1);
    // An additive load is tried as well, because there the first Holder's surroundings stay and
    // the newcomer joins them.
    scenes().loadScene("HoldToo", LoadSceneMode::Additive);
    world.step(2);
    EXPECT_EQ(holderCount(world.engine()), 1);
    EXPECT_EQ(Holder::Instance->Serial, 1) << "the first one stays";
}

TEST_F(SceneLoad, EveryLoadSetsTheTimeScaleBackToOne) {
    loadNow("Base");
    for (bool async : {false, true}) {
        // A scale of 0 is how a game pauses. Loading has to go on regardless, since it is the load
        // that ends the pause.
        world->time().timeScale = 0.0f;
        auto op = async ? scenes().loadSceneAsync("Other") : scenes().loadScene("Other");
        world.step(3);
        EXPECT_TRUE(op->isDone());
        EXPECT_FLOAT_EQ(world->time().timeScale, 1.0f) << (async ? "async" : "now");
    }
}

TEST_F(SceneLoad, ScenesLoadByBuildIndexReloadAndUnload) {
    EXPECT_EQ(scenes().sceneCountInBuild(), 5);
    auto op = scenes().loadScene(1);
    world.step();
    ASSERT_TRUE(op->isDone());
    Scene* market = world->activeScene();
    EXPECT_EQ(market->name(), "Market");
    EXPECT_EQ(market->buildIndex(), 1);
    // The number is copied out because the Scene that market points to is gone after the reload.
    const int handle = market->handle();
    Ref<Shop> before = component<Shop>("City/Supplier");

    scenes().reloadActiveScene();
    world.step();
    EXPECT_FALSE(before) << "a reload makes the scene anew";
    // The handle identifies one loading of a scene and the build index identifies the scene, so a
    // reload changes the first and keeps the second.
    EXPECT_NE(world->activeScene()->handle(), handle);
    EXPECT_EQ(world->activeScene()->buildIndex(), 1);

    scenes().loadScene("Other", LoadSceneMode::Additive);
    world.step();
    EXPECT_EQ(world->activeScene()->name(), "Market") << "an additive load leaves the active scene";
    // True means the request was accepted, not that the scene is gone. Asking again after it has
    // gone gives false.
    EXPECT_TRUE(scenes().unloadScene("Other"));
    EXPECT_NE(scenes().loadedScene("Other"), nullptr) << "unloads happen at the end of the frame";
    world.step();
    EXPECT_EQ(scenes().loadedScene("Other"), nullptr);
    EXPECT_FALSE(scenes().unloadScene("Other"));

    LogCapture log;
    // These three fail at once, without a frame being stepped. A name with a path in it is turned
    // down as a name, so it cannot reach a file outside the scenes folder.
    EXPECT_TRUE(scenes().loadScene(99)->failed());
    EXPECT_TRUE(log.contains("no scene at build index 99"));
    EXPECT_TRUE(scenes().loadScene("Nope")->failed());
    EXPECT_TRUE(scenes().loadScene("../scenes/Base")->failed());
    EXPECT_TRUE(log.contains("is not a scene name"));
}
